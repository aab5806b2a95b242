// Value transfer with a real Octave engine: put/get round trips, what Octave computes from
// them, every class, what the engine only reports, N-d shapes, and names that are not
// identifiers.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

using namespace engine_test;

// One engine for the whole suite: these tests only put, get and evaluate.
class Transfer : public ::testing::Test {
protected:
  // Both transport runs share this setup. SIGPIPE goes back to its default action, so a write to a
  // pipe with no reader ends the test process instead of returning an error. Then one engine is
  // opened for every test in the suite, on the transport this run was registered for.
  static void SetUpTestSuite() {
    ::signal(SIGPIPE, SIG_DFL);
    // The suite runs once per transport; make sure it got the one it was run for.
    engine = openOn(transportUnderTest());
    ASSERT_NE(engine, nullptr);
    // A negative shared-region size means the session has no shared region. The assertion ties
    // that to the transport: a pipe run must report a negative size and a shared run a
    // non-negative one.
    ASSERT_EQ(engSharedRegionBytes(engine) < 0, transportUnderTest() == Transport::Pipe);
  }
  // The engine is nulled after closing because the pointer is static and outlives the suite.
  static void TearDownTestSuite() {
    if (engine) engClose(engine);
    engine = nullptr;
  }
  // One engine serves every test, so each test first checks it is still running. Without this, a
  // test that lost the engine would show up as failures in every test after it.
  void SetUp() override { ASSERT_TRUE(engIsAlive(engine)); }
  // engEvalString returns 0 even when the statement raised an Octave error (see
  // ServerMessagesReachTheCaller). The empty last error is therefore the real check that the
  // statement ran cleanly, and the statement is streamed with it for context. The output is built
  // from its length, so embedded NULs survive.
  static std::string eval(const std::string &statement) {
    EXPECT_EQ(engEvalString(engine, statement.c_str()), 0);
    EXPECT_STREQ(engLastError(engine), "") << statement;
    size_t length = 0;
    const char *text = engLastOutput(engine, &length);
    return std::string(text, length);
  }
  static Engine *engine;
};

Engine *Transfer::engine = nullptr;

mxArray *filledMatrix(mwSize m, mwSize n, bool complex) {
  mxArray *array = mxCreateDoubleMatrix(m, n, complex ? mxCOMPLEX : mxREAL);
  for (mwSize i = 0; i < m * n; ++i) {
    mxGetPr(array)[i] = 0.5 + static_cast<double>(i);
    if (complex) mxGetPi(array)[i] = -1.25 * static_cast<double>(i) - 3;
  }
  return array;
}

struct ShapeCase {
  mwSize m, n;
  bool complex;
};

// Each instance reuses the suite's engine; only the shape changes.
class RoundTrip : public Transfer, public ::testing::WithParamInterface<ShapeCase> {};

// Octave's own view of size and isreal is checked before the value is fetched back. That way a
// wrong shape on the way in is told apart from one on the way out. Data is compared with memcmp,
// so equality is bitwise.
TEST_P(RoundTrip, GivesBackTheSameMatrix) {
  const ShapeCase c = GetParam();
  mxArray *sent = filledMatrix(c.m, c.n, c.complex);
  ASSERT_EQ(engPutVariable(engine, "rt", sent), 0);
  EXPECT_EQ(eval("printf('%d %d %d', size(rt, 1), size(rt, 2), isreal(rt))"),
            std::to_string(c.m) + " " + std::to_string(c.n) + " " + (c.complex ? "0" : "1"));
  mxArray *got = engGetVariable(engine, "rt");
  ASSERT_NE(got, nullptr);
  EXPECT_TRUE(mxIsDouble(got));
  EXPECT_EQ(mxGetM(got), c.m);
  EXPECT_EQ(mxGetN(got), c.n);
  EXPECT_EQ(mxGetNumberOfDimensions(got), 2u);
  // For the empty shapes the count is zero, so only the shape and realness checks carry weight.
  const mwSize count = c.m * c.n;
  EXPECT_EQ(std::memcmp(mxGetPr(got), mxGetPr(sent), count * sizeof(double)), 0);
  EXPECT_EQ(mxIsComplex(got), c.complex);
  if (c.complex) {
    // The EXPECT above does not stop the test; this ASSERT does, before the imaginary block of the
    // received array is read.
    ASSERT_TRUE(mxIsComplex(got));
    EXPECT_EQ(std::memcmp(mxGetPi(got), mxGetPi(sent), count * sizeof(double)), 0);
  }
  mxDestroyArray(sent);
  mxDestroyArray(got);
}

// The cases cover scalars, rows, columns, every kind of empty and complex values. The last two are
// large: 300x700 real is 1,680,000 bytes, and 257x300 complex is 616,800 bytes per part.
INSTANTIATE_TEST_SUITE_P(Shapes, RoundTrip,
                         ::testing::Values(ShapeCase{1, 1, false}, ShapeCase{1, 5, false},
                                           ShapeCase{5, 1, false}, ShapeCase{3, 4, false},
                                           ShapeCase{0, 0, false}, ShapeCase{0, 3, false},
                                           ShapeCase{3, 0, false}, ShapeCase{1, 0, false},
                                           ShapeCase{0, 1, false}, ShapeCase{1, 1, true},
                                           ShapeCase{4, 1, true}, ShapeCase{3, 5, true},
                                           ShapeCase{0, 2, true}, ShapeCase{300, 700, false},
                                           ShapeCase{257, 300, true}));

// Octave keeps a value complex when every imaginary part is zero (complex() makes such
// values, iscomplex tells), so a round trip must not narrow it to real, empty or not.
struct ZeroImaginaryCase {
  // A label streamed with each failure, so a failing case can be identified.
  const char *what;
  mxClassID classId;
  mwSize m, n;
};

// Runs each ZeroImaginaryCase against the suite engine.
class ZeroImaginary : public Transfer, public ::testing::WithParamInterface<ZeroImaginaryCase> {};

TEST_P(ZeroImaginary, StaysComplexBothWays) {
  const ZeroImaginaryCase c = GetParam();
  mxArray *sent = mxCreateNumericMatrix(c.m, c.n, c.classId, mxCOMPLEX);
  ASSERT_NE(sent, nullptr);
  // This is the byte count of the block mxGetData returns: 2x3 double gives 6 * 8 = 48. For the
  // empty cases it is 0, so the loop does nothing.
  const std::size_t bytes = c.m * c.n * mxGetElementSize(sent);
  for (std::size_t i = 0; i < bytes; ++i) static_cast<char *>(mxGetData(sent))[i] = 0;
  if (c.m * c.n > 0) {
    // The first real element must be written through the element's own type: a float pointer for
    // single, mxGetPr for double. The write is skipped when there are no elements.
    if (c.classId == mxSINGLE_CLASS) static_cast<float *>(mxGetData(sent))[0] = 3;
    else mxGetPr(sent)[0] = 3;
  }
  ASSERT_EQ(engPutVariable(engine, "z", sent), 0) << c.what;
  // Octave must see the put value as complex and of the same class, for example "1 single".
  EXPECT_EQ(eval("printf('%d %s', iscomplex(z), class(z))"),
            std::string("1 ") + mxGetClassName(sent)) << c.what;
  // And back from Octave, where complex() made it, then in again.
  eval(std::string("z = complex(") + mxGetClassName(sent) + "(zeros(" + std::to_string(c.m) +
       ", " + std::to_string(c.n) + ")), 0);");
  // z was just rebuilt inside Octave; for the 2x3 double case the statement is "z =
  // complex(double(zeros(2, 3)), 0);". Fetching it checks the Octave-to-caller direction.
  mxArray *got = engGetVariable(engine, "z");
  ASSERT_NE(got, nullptr) << c.what;
  EXPECT_TRUE(mxIsComplex(got)) << c.what;
  EXPECT_EQ(mxGetClassID(got), c.classId) << c.what;
  // The fetched value goes back in under another name, and Octave compares its complexness and
  // size with z.
  ASSERT_EQ(engPutVariable(engine, "back", got), 0) << c.what;
  EXPECT_EQ(eval("printf('%d %d', iscomplex(back), isequal(size(back), size(z)))"), "1 1")
      << c.what;
  mxDestroyArray(sent);
  mxDestroyArray(got);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ZeroImaginary,
    ::testing::Values(ZeroImaginaryCase{"double scalar", mxDOUBLE_CLASS, 1, 1},
                      ZeroImaginaryCase{"double matrix", mxDOUBLE_CLASS, 2, 3},
                      ZeroImaginaryCase{"empty double 0x3", mxDOUBLE_CLASS, 0, 3},
                      ZeroImaginaryCase{"single scalar", mxSINGLE_CLASS, 1, 1},
                      ZeroImaginaryCase{"empty single 0x3", mxSINGLE_CLASS, 0, 3}));

// The same both-ways check for a sparse value whose imaginary part is entirely zero. Here isequal
// compares the values too.
TEST_F(Transfer, ZeroImaginarySparseStaysComplexBothWays) {
  eval("zs = complex(sparse([3 0; 0 0]), sparse(2, 2));");
  mxArray *got = engGetVariable(engine, "zs");
  ASSERT_NE(got, nullptr);
  EXPECT_TRUE(mxIsSparse(got));
  EXPECT_TRUE(mxIsComplex(got));
  ASSERT_EQ(engPutVariable(engine, "back", got), 0) << engLastError(engine);
  EXPECT_EQ(eval("printf('%d %d %d', iscomplex(back), issparse(back), isequal(back, zs))"),
            "1 1 1");
  mxDestroyArray(got);
}

// NaN, both infinities, negative zero and the smallest subnormal double. Only a byte comparison
// catches these: NaN never equals itself, and -0.0 == 0.0.
TEST_F(Transfer, SpecialValuesSurvive) {
  mxArray *sent = mxCreateDoubleMatrix(1, 5, mxREAL);
  const double values[] = {NAN, INFINITY, -INFINITY, -0.0, 4.9e-324};
  std::memcpy(mxGetPr(sent), values, sizeof values);
  ASSERT_EQ(engPutVariable(engine, "sv", sent), 0);
  mxArray *got = engGetVariable(engine, "sv");
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::memcmp(mxGetPr(got), values, sizeof values), 0);
  mxDestroyArray(sent);
  mxDestroyArray(got);
}

// B = A.' * 2 + 1i is 3x2. B at column-major index r + 3c must equal twice A at index c + 2r. For
// example r = 2, c = 1 gives B[5] = 2 * A[5] = 2 * 5.5 = 11, and every imaginary part is 1.
TEST_F(Transfer, OctaveComputesWithWhatWasPut) {
  mxArray *a = filledMatrix(2, 3, false);  // [0.5 2.5 4.5; 1.5 3.5 5.5]
  ASSERT_EQ(engPutVariable(engine, "A", a), 0);
  eval("B = A.' * 2 + 1i;");
  mxArray *b = engGetVariable(engine, "B");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(mxGetM(b), 3u);
  ASSERT_EQ(mxGetN(b), 2u);
  ASSERT_TRUE(mxIsComplex(b));
  for (mwSize r = 0; r < 3; ++r)
    for (mwSize c = 0; c < 2; ++c) {
      EXPECT_EQ(mxGetPr(b)[r + 3 * c], 2 * mxGetPr(a)[c + 2 * r]);
      EXPECT_EQ(mxGetPi(b)[r + 3 * c], 1.0);
    }
  mxDestroyArray(a);
  mxDestroyArray(b);
}

// Memory order is 0.5 1.5 2.5 3.5. M(2,1) printing second shows that the engine and Octave agree
// on column-major order.
TEST_F(Transfer, OctaveSeesColumnMajorOrder) {
  mxArray *a = filledMatrix(2, 2, false);
  ASSERT_EQ(engPutVariable(engine, "M", a), 0);
  EXPECT_EQ(eval("printf('%g ', M(1,1), M(2,1), M(1,2), M(2,2))"), "0.5 1.5 2.5 3.5 ");
  mxDestroyArray(a);
}

// The cases include the empty string and one with bytes above 0x7f. numel must equal strlen, the
// byte count (9 for the last entry). The buffer has room for every element plus the terminator, so
// mxGetString returns 0 when the whole text fits.
TEST_F(Transfer, StringsGoBothWays) {
  for (const char *text : {"", "a", "hello world", "caf\xc3\xa9 \xe2\x82\xac"}) {
    mxArray *sent = mxCreateString(text);
    ASSERT_EQ(engPutVariable(engine, "s", sent), 0);
    EXPECT_EQ(eval("printf('%s|%d', class(s), numel(s))"),
              std::string("char|") + std::to_string(std::strlen(text)));
    mxArray *got = engGetVariable(engine, "s");
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(mxIsChar(got));
    std::vector<char> buffer(mxGetM(got) * mxGetN(got) + 1);
    EXPECT_EQ(mxGetString(got, buffer.data(), buffer.size()), 0);
    EXPECT_STREQ(buffer.data(), text);
    mxDestroyArray(sent);
    mxDestroyArray(got);
  }
}

// char(0) in the middle must not end the text. The comparison runs over 5 bytes, so it expects one
// byte per character. Read back as doubles, the NUL shows as 0.
TEST_F(Transfer, EmbeddedNulTravelsAsAByte) {
  eval("z = ['ab' char(0) 'cd'];");
  mxArray *got = engGetVariable(engine, "z");
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(mxGetN(got), 5u);
  EXPECT_EQ(std::memcmp(mxGetChars(got), "ab\0cd", 5), 0);
  ASSERT_EQ(engPutVariable(engine, "z2", got), 0);
  EXPECT_EQ(eval("printf('%d ', double(z2))"), "97 98 0 99 100 ");
  mxDestroyArray(got);
}

// Rows "abc" and "def" are stored column by column, so memory holds a d b e c f. Putting the value
// back must restore both rows.
TEST_F(Transfer, MultiRowCharArraysAreColumnMajor) {
  eval("t = ['abc'; 'def'];");
  mxArray *got = engGetVariable(engine, "t");
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(mxGetM(got), 2u);
  EXPECT_EQ(mxGetN(got), 3u);
  EXPECT_EQ(std::memcmp(mxGetChars(got), "adbecf", 6), 0);
  ASSERT_EQ(engPutVariable(engine, "t2", got), 0);
  EXPECT_EQ(eval("printf('%s|%s|%d', t2(1,:), t2(2,:), isequal(t, t2))"), "abc|def|1");
  mxDestroyArray(got);
}

// real lists the expected data in column-major order. It is empty for empty results, where only
// the shape is checked.
struct DoubleLikeCase {
  const char *expression;
  mwSize m, n;
  std::vector<double> real;
};

class DoubleLike : public Transfer, public ::testing::WithParamInterface<DoubleLikeCase> {};

// Ranges, constants and empties must all arrive as plain real double matrices.
TEST_P(DoubleLike, BecomesAPlainDoubleMatrix) {
  const DoubleLikeCase c = GetParam();
  eval(std::string("d = ") + c.expression + ";");
  mxArray *got = engGetVariable(engine, "d");
  ASSERT_NE(got, nullptr) << c.expression;
  EXPECT_TRUE(mxIsDouble(got));
  EXPECT_FALSE(mxIsComplex(got));
  EXPECT_EQ(mxGetM(got), c.m);
  EXPECT_EQ(mxGetN(got), c.n);
  for (size_t i = 0; i < c.real.size(); ++i) EXPECT_EQ(mxGetPr(got)[i], c.real[i]) << i;
  mxDestroyArray(got);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DoubleLike,
    ::testing::Values(DoubleLikeCase{"1:5", 1, 5, {1, 2, 3, 4, 5}},
                      DoubleLikeCase{"eye(3)", 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
                      DoubleLikeCase{"pi", 1, 1, {M_PI}}, DoubleLikeCase{"[]", 0, 0, {}},
                      DoubleLikeCase{"zeros(0, 4)", 0, 4, {}},
                      DoubleLikeCase{"complex(2, 0) * 1", 1, 1, {2}}));

// The expected class id, class name and full dimension list for an Octave expression. Sparse
// values take mxSPARSE_CLASS as the id while the name stays "double" or "logical".
struct ClassCase {
  const char *expression;
  mxClassID classId;
  const char *className;
  std::vector<mwSize> dims;
};

class Carried : public Transfer, public ::testing::WithParamInterface<ClassCase> {};

// Every class Octave's values are made of arrives with its data, and goes back the same.
TEST_P(Carried, ArrivesWithClassShapeAndDataAndGoesBackEqual) {
  // The value is fetched, its class and dimensions are checked, and it is put back as u2 for
  // Octave to compare. isequal alone ignores class and sparsity, which is why class and issparse
  // are compared separately.
  const ClassCase c = GetParam();
  eval(std::string("u = ") + c.expression + ";");
  mxArray *got = engGetVariable(engine, "u");
  ASSERT_NE(got, nullptr) << c.expression;
  EXPECT_EQ(mxGetClassID(got), c.classId) << c.expression;
  EXPECT_STREQ(mxGetClassName(got), c.className) << c.expression;
  ASSERT_EQ(mxGetNumberOfDimensions(got), c.dims.size()) << c.expression;
  for (size_t i = 0; i < c.dims.size(); ++i) EXPECT_EQ(mxGetDimensions(got)[i], c.dims[i]);
  // The engine's error text is appended so a refused put explains itself.
  ASSERT_EQ(engPutVariable(engine, "u2", got), 0) << c.expression << ": " << engLastError(engine);
  EXPECT_EQ(eval("printf('%d', isequal(u, u2) && strcmp(class(u), class(u2)) && "
                 "isequal(size(u), size(u2)) && issparse(u) == issparse(u2))"),
            "1")
      << c.expression;
  mxDestroyArray(got);
}

// The cases include integer extremes: intmax('uint64') is 2^64 - 1, which a double cannot hold
// exactly, so the data must travel at full width. The large cases are about 480,000 bytes for both
// 400x600 int16 and 300x200 uint64. repmat('text', 300, 100) gives 300x400 because each copy is 4
// columns wide. sprand at density 0.01 gives roughly 40,000 nonzeros.
INSTANTIATE_TEST_SUITE_P(
    Classes, Carried,
    ::testing::Values(ClassCase{"single([1 2 3])", mxSINGLE_CLASS, "single", {1, 3}},
                      ClassCase{"int8(-1)", mxINT8_CLASS, "int8", {1, 1}},
                      ClassCase{"uint8([1;255])", mxUINT8_CLASS, "uint8", {2, 1}},
                      ClassCase{"int16(-300)", mxINT16_CLASS, "int16", {1, 1}},
                      ClassCase{"uint16(65535)", mxUINT16_CLASS, "uint16", {1, 1}},
                      ClassCase{"int32(-7)", mxINT32_CLASS, "int32", {1, 1}},
                      ClassCase{"uint32(4e9)", mxUINT32_CLASS, "uint32", {1, 1}},
                      ClassCase{"intmin('int64')", mxINT64_CLASS, "int64", {1, 1}},
                      ClassCase{"intmax('uint64')", mxUINT64_CLASS, "uint64", {1, 1}},
                      ClassCase{"true", mxLOGICAL_CLASS, "logical", {1, 1}},
                      ClassCase{"[true false]", mxLOGICAL_CLASS, "logical", {1, 2}},
                      ClassCase{"single([1+2i 3])", mxSINGLE_CLASS, "single", {1, 2}},
                      ClassCase{"['ab'; 'cd']", mxCHAR_CLASS, "char", {2, 2}},
                      ClassCase{"{1, 'a', {int8(3)}}", mxCELL_CLASS, "cell", {1, 3}},
                      ClassCase{"cell(2, 0)", mxCELL_CLASS, "cell", {2, 0}},
                      ClassCase{"struct('a', {1, 2})", mxSTRUCT_CLASS, "struct", {1, 2}},
                      ClassCase{"struct('a', {}, 'b', {})", mxSTRUCT_CLASS, "struct", {0, 0}},
                      ClassCase{"struct('n', struct('m', {{1, 'x'}}))", mxSTRUCT_CLASS, "struct", {1, 1}},
                      ClassCase{"sparse(eye(4))", mxSPARSE_CLASS, "double", {4, 4}},
                      ClassCase{"sparse([0 2i; 0 0])", mxSPARSE_CLASS, "double", {2, 2}},
                      ClassCase{"sparse(3, 5)", mxSPARSE_CLASS, "double", {3, 5}},
                      ClassCase{"sparse([true false])", mxSPARSE_CLASS, "logical", {1, 2}},
                      ClassCase{"int8(ones(2, 3, 4))", mxINT8_CLASS, "int8", {2, 3, 4}},
                      // Large enough to leave the pipe where memory is shared.
                      ClassCase{"int16(reshape(mod(1:240000, 30000), 400, 600))", mxINT16_CLASS, "int16", {400, 600}},
                      ClassCase{"uint64(reshape(1:60000, 300, 200)) * 1e9", mxUINT64_CLASS, "uint64", {300, 200}},
                      ClassCase{"single(reshape(1:90000, 300, 300) * (1 - 2i))", mxSINGLE_CLASS, "single", {300, 300}},
                      ClassCase{"rand(200, 300) > 0.5", mxLOGICAL_CLASS, "logical", {200, 300}},
                      ClassCase{"repmat('text', 300, 100)", mxCHAR_CLASS, "char", {300, 400}},
                      ClassCase{"{rand(300, 300), {int32(ones(200))}}", mxCELL_CLASS, "cell", {1, 2}},
                      ClassCase{"struct('m', {rand(200), 1i * rand(200)})", mxSTRUCT_CLASS, "struct", {1, 2}},
                      ClassCase{"sprand(2000, 2000, 0.01)", mxSPARSE_CLASS, "double", {2000, 2000}},
                      ClassCase{"rand(30, 40, 50) + 2i", mxDOUBLE_CLASS, "double", {30, 40, 50}}));

// Reuses ClassCase for values the engine only describes.
class Reported : public Transfer, public ::testing::WithParamInterface<ClassCase> {};

// Function handles and objects cannot travel: they arrive as class and shape, no data.
TEST_P(Reported, HasClassAndDimsButNoData) {
  // Data must be null while class and dimensions are still reported. Putting such a value back
  // must fail with an error naming its class, and the engine must stay alive.
  const ClassCase c = GetParam();
  eval(std::string("u = ") + c.expression + ";");
  mxArray *got = engGetVariable(engine, "u");
  ASSERT_NE(got, nullptr) << c.expression;
  EXPECT_EQ(mxGetClassID(got), c.classId) << c.expression;
  EXPECT_STREQ(mxGetClassName(got), c.className) << c.expression;
  EXPECT_EQ(mxGetData(got), nullptr);
  ASSERT_EQ(mxGetNumberOfDimensions(got), c.dims.size()) << c.expression;
  for (size_t i = 0; i < c.dims.size(); ++i) EXPECT_EQ(mxGetDimensions(got)[i], c.dims[i]);
  // Nor can it be put back, and the session goes on.
  EXPECT_NE(engPutVariable(engine, "u2", got), 0);
  EXPECT_NE(std::string(engLastError(engine)).find(c.className), std::string::npos)
      << engLastError(engine);
  EXPECT_TRUE(engIsAlive(engine));
  mxDestroyArray(got);
}

// containers.Map arrives with the unknown class id; only its class name says what it was.
INSTANTIATE_TEST_SUITE_P(
    Classes, Reported,
    ::testing::Values(ClassCase{"@sin", mxFUNCTION_CLASS, "function_handle", {1, 1}},
                      ClassCase{"containers.Map()", mxUNKNOWN_CLASS, "containers.Map", {1, 1}}));

// int16([1 2; 3 4]) arrives column-major as 1 3 2 4. The 8-byte buffer holds "in" plus its
// terminator. Index 2 is one past the end of the 1x2 outer cell.
TEST_F(Transfer, CellsInsideArriveInFull) {
  eval("c = {int16([1 2; 3 4]), {'in', struct('f', single(2.5))}};");
  mxArray *got = engGetVariable(engine, "c");
  ASSERT_NE(got, nullptr);
  ASSERT_TRUE(mxIsCell(got));
  const mxArray *matrix = mxGetCell(got, 0);
  ASSERT_EQ(mxGetClassID(matrix), mxINT16_CLASS);
  const auto *values = static_cast<const std::int16_t *>(mxGetData(matrix));
  EXPECT_EQ(std::vector<std::int16_t>(values, values + 4), (std::vector<std::int16_t>{1, 3, 2, 4}));
  const mxArray *inner = mxGetCell(got, 1);
  ASSERT_TRUE(mxIsCell(inner));
  char text[8];
  ASSERT_EQ(mxGetString(mxGetCell(inner, 0), text, sizeof text), 0);
  EXPECT_STREQ(text, "in");
  const mxArray *record = mxGetCell(inner, 1);
  ASSERT_TRUE(mxIsStruct(record));
  EXPECT_STREQ(mxGetFieldNameByNumber(record, 0), "f");
  EXPECT_EQ(*static_cast<const float *>(mxGetData(mxGetFieldByNumber(record, 0, 0))), 2.5f);
  EXPECT_EQ(mxGetCell(got, 2), nullptr);  // past the end
  mxDestroyArray(got);
}

// The workspace is cleared down to marker alone. size is called with nargout 2 and one argument,
// and a 3x2 matrix gives 3 and 2. After both calls who() must still list one name, so the calls
// created no variables.
TEST_F(Transfer, CallReturnsResultsWithoutTouchingTheWorkspace) {
  eval("clear all; marker = 1;");
  mxArray *matrix = filledMatrix(3, 2, false);
  mxArray *results[3] = {};
  ASSERT_EQ(engCallFunction(engine, "size", 2, 1, &matrix, results), 0) << engLastError(engine);
  EXPECT_EQ(mxGetPr(results[0])[0], 3.0);
  EXPECT_EQ(mxGetPr(results[1])[0], 2.0);
  mxDestroyArray(results[0]);
  mxDestroyArray(results[1]);
  // A function that prints: its text is the call's output; nargout 0 returns nothing.
  mxArray *text = mxCreateString("hello");
  ASSERT_EQ(engCallFunction(engine, "disp", 0, 1, &text, nullptr), 0);
  size_t length = 0;
  EXPECT_EQ(std::string(engLastOutput(engine, &length)), "hello\n");
  EXPECT_EQ(eval("printf('%d', numel(who()))"), "1");
  mxDestroyArray(text);
  mxDestroyArray(matrix);
}

struct FailedCallCase {
  const char *function;
  int nargout;
  const char *message;
  const char *identifier;
};

class FailedCall : public Transfer, public ::testing::WithParamInterface<FailedCallCase> {};

// A failed call must return nonzero, leave results[0] null, put the expected text in the last
// error and set the expected identifier. A following evaluation must still work.
TEST_P(FailedCall, ReportsWhyAndTheSessionGoesOn) {
  const FailedCallCase c = GetParam();
  mxArray *argument = mxCreateString("x");
  mxArray *results[2] = {nullptr, nullptr};
  EXPECT_NE(engCallFunction(engine, c.function, c.nargout, 1, &argument, results), 0);
  EXPECT_EQ(results[0], nullptr);
  EXPECT_NE(std::string(engLastError(engine)).find(c.message), std::string::npos)
      << engLastError(engine);
  EXPECT_STREQ(engLastErrorIdentifier(engine), c.identifier);
  EXPECT_EQ(eval("disp(2)"), "2\n");
  mxDestroyArray(argument);
}

// "disp(1)" and "a..b" must be refused as function names rather than evaluated, and error('x')
// raises with message "x".
INSTANTIATE_TEST_SUITE_P(
    Calls, FailedCall,
    ::testing::Values(FailedCallCase{"no_such_function_here", 1, "no_such_function_here", ""},
                      FailedCallCase{"error", 0, "x", ""},
                      FailedCallCase{"disp(1)", 0, "invalid function name", ""},
                      FailedCallCase{"a..b", 0, "invalid function name", ""}));

// A failed get sets both the error text and its identifier, and the next clean statement clears
// the identifier. engEvalString itself returns 0 for a raised error, which is why the helper is
// bypassed here. The message is the formatted one: 'went %s' with 'wrong' gives "went wrong".
TEST_F(Transfer, ServerMessagesReachTheCaller) {
  eval("clear nothing_here");
  EXPECT_EQ(engGetVariable(engine, "nothing_here"), nullptr);
  EXPECT_STREQ(engLastError(engine), "'nothing_here' undefined");
  EXPECT_STREQ(engLastErrorIdentifier(engine), "Octave:undefined-function");
  // The next call starts clean.
  EXPECT_EQ(eval("disp(1)"), "1\n");
  EXPECT_STREQ(engLastErrorIdentifier(engine), "");
  EXPECT_EQ(engEvalString(engine, "error('my:id', 'went %s', 'wrong')"), 0);
  EXPECT_STREQ(engLastError(engine), "went wrong");
  EXPECT_STREQ(engLastErrorIdentifier(engine), "my:id");
}

// mxGetN folds the trailing dimensions: 3 * 4 = 12 columns. The data must be 1 to 24 in order.
TEST_F(Transfer, NdDoublesKeepTheirDimensions) {
  eval("nd = reshape(1:24, 2, 3, 4);");
  mxArray *got = engGetVariable(engine, "nd");
  ASSERT_NE(got, nullptr);
  EXPECT_TRUE(mxIsDouble(got));
  ASSERT_EQ(mxGetNumberOfDimensions(got), 3u);
  EXPECT_EQ(mxGetDimensions(got)[0], 2u);
  EXPECT_EQ(mxGetDimensions(got)[1], 3u);
  EXPECT_EQ(mxGetDimensions(got)[2], 4u);
  EXPECT_EQ(mxGetM(got), 2u);
  EXPECT_EQ(mxGetN(got), 12u);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(mxGetPr(got)[i], i + 1);
  // Put back, it keeps the shape too.
  ASSERT_EQ(engPutVariable(engine, "nd2", got), 0);
  EXPECT_EQ(eval("printf('%d', isequal(nd, nd2))"), "1");
  mxDestroyArray(got);
}

// A missing variable gives null and no lasting failure: the next statement runs.
TEST_F(Transfer, MissingVariableGivesNullAndTheSessionGoesOn) {
  eval("clear nothing_here");
  EXPECT_EQ(engGetVariable(engine, "nothing_here"), nullptr);
  EXPECT_TRUE(engIsAlive(engine));
  EXPECT_EQ(eval("disp(3)"), "3\n");
}

class BadName : public Transfer, public ::testing::WithParamInterface<const char *> {};

// The workspace is reduced to marker = 0 before each name is tried. Afterwards marker must still
// be 0 and the only variable, so a name like "marker=1" was never run as code. Both the put and
// the get must fail.
TEST_P(BadName, IsRefusedAndNeverRuns) {
  const char *name = GetParam();
  eval("clear all; marker = 0;");
  mxArray *value = mxCreateDoubleMatrix(1, 1, mxREAL);
  EXPECT_NE(engPutVariable(engine, name, value), 0) << name;
  EXPECT_EQ(engGetVariable(engine, name), nullptr) << name;
  mxDestroyArray(value);
  EXPECT_TRUE(engIsAlive(engine));
  EXPECT_EQ(eval("printf('%d %d', marker, numel(who()))"), "0 1") << name;
}

// The last name is 64 characters, one more than LongestValidNameWorks accepts.
INSTANTIATE_TEST_SUITE_P(
    Names, BadName,
    ::testing::Values("", "1abc", "a b", "marker=1", "marker = 1;", "x;marker=1",
                      "disp(1);marker=1", "x(1)", "a.b", "a-b", "caf\xc3\xa9",
                      "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcd"));

// Keywords have the form of identifiers but must still be refused.
TEST_F(Transfer, KeywordsAreNotVariables) {
  mxArray *value = mxCreateDoubleMatrix(1, 1, mxREAL);
  for (const char *keyword : {"for", "end", "function"})
    EXPECT_NE(engPutVariable(engine, keyword, value), 0) << keyword;
  mxDestroyArray(value);
  EXPECT_TRUE(engIsAlive(engine));
}

// A 63-character name must work for both put and get; "ok" comes back 1x2.
TEST_F(Transfer, LongestValidNameWorks) {
  const std::string name(63, 'n');
  mxArray *value = mxCreateString("ok");
  EXPECT_EQ(engPutVariable(engine, name.c_str(), value), 0);
  mxArray *got = engGetVariable(engine, name.c_str());
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(mxGetN(got), 2u);
  mxDestroyArray(value);
  mxDestroyArray(got);
}

// 200 rounds of a 50x40 complex matrix, comparing all 2000 imaginary elements each time.
TEST_F(Transfer, RepeatedPutAndGetKeepWorking) {
  mxArray *sent = filledMatrix(50, 40, true);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(engPutVariable(engine, "rep", sent), 0);
    mxArray *got = engGetVariable(engine, "rep");
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(std::memcmp(mxGetPi(got), mxGetPi(sent), 2000 * sizeof(double)), 0);
    mxDestroyArray(got);
  }
  mxDestroyArray(sent);
}

// Large blocks are mapped into the pipe rather than copied: what arrives must be what was
// there when the call was made, whatever either side does with its memory right after.
TEST_F(Transfer, LargeBlocksArriveAsTheyWereWhenSent) {
  // 1000 * 300 * 8 = 2,400,000 bytes per put. Element 0 carries the round number, so each round's
  // value differs from the last.
  const mwSize rows = 1000, columns = 300;  // 2.4 MB, well over the mapping threshold
  for (int round = 0; round < 3; ++round) {
    mxArray *sent = filledMatrix(rows, columns, false);
    mxGetPr(sent)[0] = round;
    ASSERT_EQ(engPutVariable(engine, "big", sent), 0);
    // The caller may change or free its matrix as soon as the put returns.
    std::memset(mxGetPr(sent), 0xff, rows * columns * sizeof(double));
    mxDestroyArray(sent);
    // The caller's copy has already been overwritten and freed. Octave must still show the round
    // and the last element, 0.5 + 299999 = 299999.5, giving for example "0 299999.5" as "0.0
    // 299999.5".
    EXPECT_EQ(eval("printf('%.1f %.1f', big(1), big(end));"),
              std::to_string(round) + ".0 " + std::to_string(rows * columns - 1) + ".5");
  }
  // A range is made full only for the reply, and changed or cleared by the next statement.
  for (const char *next : {"r(1) = -7;", "clear r;", "r = zeros(1, 3);"}) {
    // A range statement is fetched. The next statement then changes or clears it, and a
    // 400,000-element allocation follows. The fetched array must still hold 1 to 400000, so it
    // cannot depend on memory Octave reuses.
    eval("r = 1:400000;");
    mxArray *got = engGetVariable(engine, "r");
    ASSERT_NE(got, nullptr);
    eval(next);
    eval("junk = rand(1, 400000);");
    ASSERT_EQ(mxGetN(got), 400000u);
    const double *values = mxGetPr(got);
    bool intact = true;
    // The result is folded into one flag so a bad block reports one failure rather than 400,000.
    for (mwSize i = 0; i < 400000; ++i) intact = intact && values[i] == double(i + 1);
    EXPECT_TRUE(intact) << next;
    mxDestroyArray(got);
  }
}

} // namespace

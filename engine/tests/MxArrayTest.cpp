// The MX calls: creation, shape, class and data access, strings, memory.
#include "matrix.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One shape and complexity for mxCreateDoubleMatrix. The zero-row and zero-column cases check that
// empty matrices are still well formed.
struct DoubleCase {
  mwSize m, n;
  mxComplexity complexity;
};

class DoubleMatrix : public ::testing::TestWithParam<DoubleCase> {};

// Even a 0 by 0 matrix must report two dimensions and have a non-null real part. An imaginary part
// must be present exactly when the case asks for mxCOMPLEX.
TEST_P(DoubleMatrix, HasShapeClassAndZeroParts) {
  const DoubleCase c = GetParam();
  mxArray *array = mxCreateDoubleMatrix(c.m, c.n, c.complexity);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(mxGetM(array), c.m);
  EXPECT_EQ(mxGetN(array), c.n);
  EXPECT_EQ(mxGetNumberOfDimensions(array), 2u);
  EXPECT_EQ(mxGetDimensions(array)[0], c.m);
  EXPECT_EQ(mxGetDimensions(array)[1], c.n);
  EXPECT_TRUE(mxIsDouble(array));
  EXPECT_FALSE(mxIsChar(array));
  EXPECT_EQ(mxGetClassID(array), mxDOUBLE_CLASS);
  EXPECT_STREQ(mxGetClassName(array), "double");
  EXPECT_EQ(mxIsComplex(array), c.complexity == mxCOMPLEX);
  ASSERT_NE(mxGetPr(array), nullptr);
  EXPECT_EQ(mxGetPi(array) != nullptr, c.complexity == mxCOMPLEX);
  EXPECT_EQ(mxGetChars(array), nullptr);
  // When m or n is 0, m*n is 0 and the loop does not run, so empty cases check only the pointers
  // above.
  for (mwSize i = 0; i < c.m * c.n; ++i) {
    EXPECT_EQ(mxGetPr(array)[i], 0.0);
    if (mxGetPi(array)) EXPECT_EQ(mxGetPi(array)[i], 0.0);
  }
  mxDestroyArray(array);
}

INSTANTIATE_TEST_SUITE_P(Shapes, DoubleMatrix,
                         ::testing::Values(DoubleCase{1, 1, mxREAL}, DoubleCase{3, 4, mxREAL},
                                           DoubleCase{0, 0, mxREAL}, DoubleCase{0, 3, mxREAL},
                                           DoubleCase{3, 0, mxREAL}, DoubleCase{1, 7, mxCOMPLEX},
                                           DoubleCase{5, 2, mxCOMPLEX},
                                           DoubleCase{0, 0, mxCOMPLEX}));

// (SIZE_MAX/4)*8 elements cannot be counted in size_t. SIZE_MAX/16 complex doubles need about
// SIZE_MAX/2 bytes for each of the two parts. Both requests must return null instead of a short
// allocation.
TEST(MxArray, HugeMatrixFailsCleanly) {
  EXPECT_EQ(mxCreateDoubleMatrix(SIZE_MAX / 4, 8, mxREAL), nullptr);
  EXPECT_EQ(mxCreateDoubleMatrix(SIZE_MAX / 16, 1, mxCOMPLEX), nullptr);
}

// length counts bytes, not characters. The escaped case is "caf" plus two bytes, so its length is
// 5.
struct StringCase {
  const char *text;
  mwSize length;
};

class String : public ::testing::TestWithParam<StringCase> {};

TEST_P(String, IsOneRowOfItsBytes) {
  const StringCase c = GetParam();
  mxArray *array = mxCreateString(c.text);
  ASSERT_NE(array, nullptr);
  EXPECT_TRUE(mxIsChar(array));
  EXPECT_FALSE(mxIsDouble(array));
  EXPECT_FALSE(mxIsComplex(array));
  EXPECT_STREQ(mxGetClassName(array), "char");
  EXPECT_EQ(mxGetM(array), 1u);
  EXPECT_EQ(mxGetN(array), c.length);
  // A char array has no double real part, so mxGetPr must be null for it.
  EXPECT_EQ(mxGetPr(array), nullptr);
  EXPECT_EQ(std::memcmp(mxGetChars(array), c.text, c.length), 0);
  char buffer[64];
  // A 64-byte buffer holds every case's text and its terminator, so no case is cut and the result
  // is 0.
  EXPECT_EQ(mxGetString(array, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, c.text);
  mxDestroyArray(array);
}

INSTANTIATE_TEST_SUITE_P(Texts, String,
                         ::testing::Values(StringCase{"", 0}, StringCase{"abc", 3},
                                           StringCase{"caf\xc3\xa9", 5},
                                           StringCase{"two words", 9}));

// buflen counts the terminator, and result 1 means the text was cut. For "hello", 6 bytes hold
// five characters plus the terminator and give 0. With 5 bytes only "hell" fits, giving 1. With 1
// byte only the terminator fits, leaving "".
struct GetStringCase {
  mwSize buflen;
  int result;
  const char *held;
};

class GetString : public ::testing::TestWithParam<GetStringCase> {};

TEST_P(GetString, CutsToTheBufferAndSaysSo) {
  const GetStringCase c = GetParam();
  mxArray *array = mxCreateString("hello");
  char buffer[16];
  // Filling with 'x' makes a missing terminator show up in the string comparison.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(mxGetString(array, buffer, c.buflen), c.result);
  EXPECT_STREQ(buffer, c.held);
  mxDestroyArray(array);
}

INSTANTIATE_TEST_SUITE_P(Buffers, GetString,
                         ::testing::Values(GetStringCase{16, 0, "hello"},
                                           GetStringCase{6, 0, "hello"},
                                           GetStringCase{5, 1, "hell"},
                                           GetStringCase{1, 1, ""}));

// A non-char array makes mxGetString fail but still leave an empty string in the buffer. A null
// buffer must also fail, not crash.
TEST(MxArray, GetStringOfANumberFails) {
  mxArray *array = mxCreateDoubleMatrix(1, 1, mxREAL);
  char buffer[8] = "xxxxxxx";
  EXPECT_NE(mxGetString(array, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_NE(mxGetString(array, nullptr, 8), 0);
  mxDestroyArray(array);
}

struct NumericCase {
  mxClassID classId;
  const char *className;
  size_t elementSize;
};

class Numeric : public ::testing::TestWithParam<NumericCase> {};

TEST_P(Numeric, HasClassShapeAndZeroedBlocksOfItsWidth) {
  const NumericCase c = GetParam();
  // 2x3x4 gives 24 elements. mxGetN reports the product of every dimension after the first, 3*4 =
  // 12.
  const mwSize dims[3] = {2, 3, 4};
  mxArray *array = mxCreateNumericArray(3, dims, c.classId, mxCOMPLEX);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(mxGetClassID(array), c.classId);
  EXPECT_STREQ(mxGetClassName(array), c.className);
  EXPECT_TRUE(mxIsNumeric(array));
  EXPECT_EQ(mxGetElementSize(array), c.elementSize);
  EXPECT_EQ(mxGetNumberOfElements(array), 24u);
  EXPECT_EQ(mxGetN(array), 12u);
  const auto *real = static_cast<const unsigned char *>(mxGetData(array));
  const auto *imag = static_cast<const unsigned char *>(mxGetImagData(array));
  ASSERT_NE(real, nullptr);
  ASSERT_NE(imag, nullptr);
  // OR-ing each real byte with its imaginary byte checks that both parts are zeroed across
  // 24*elementSize bytes.
  for (size_t i = 0; i < 24 * c.elementSize; ++i) ASSERT_EQ(real[i] | imag[i], 0);
  EXPECT_EQ(mxGetPr(array) != nullptr, c.classId == mxDOUBLE_CLASS);
  mxDestroyArray(array);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, Numeric,
    ::testing::Values(NumericCase{mxDOUBLE_CLASS, "double", 8}, NumericCase{mxSINGLE_CLASS, "single", 4},
                      NumericCase{mxINT8_CLASS, "int8", 1}, NumericCase{mxUINT8_CLASS, "uint8", 1},
                      NumericCase{mxINT16_CLASS, "int16", 2}, NumericCase{mxUINT16_CLASS, "uint16", 2},
                      NumericCase{mxINT32_CLASS, "int32", 4}, NumericCase{mxUINT32_CLASS, "uint32", 4},
                      NumericCase{mxINT64_CLASS, "int64", 8}, NumericCase{mxUINT64_CLASS, "uint64", 8}));

// Classes that are not numeric must be refused with null. Streaming id names the class that
// failed.
TEST(MxArray, NonNumericClassesAreNoNumericArrays) {
  const mwSize dims[2] = {1, 1};
  for (mxClassID id : {mxCELL_CLASS, mxSTRUCT_CLASS, mxCHAR_CLASS, mxLOGICAL_CLASS,
                       mxFUNCTION_CLASS, mxSPARSE_CLASS, mxUNKNOWN_CLASS})
    EXPECT_EQ(mxCreateNumericArray(2, dims, id, mxREAL), nullptr) << id;
}

// mxSetCell takes ownership of what it is given. Setting slot 0 twice destroys the first string,
// and destroying the cell frees whatever it still holds. Unset slots read as null, and index 2 of
// a 1x2 cell is out of range.
TEST(MxArray, CellsOwnWhatIsSetInThem) {
  const mwSize dims[2] = {1, 2};
  mxArray *cell = mxCreateCellArray(2, dims);
  ASSERT_TRUE(mxIsCell(cell));
  EXPECT_EQ(mxGetCell(cell, 0), nullptr);
  mxSetCell(cell, 0, mxCreateString("a"));
  mxSetCell(cell, 0, mxCreateString("bc"));  // the first is destroyed
  mxSetCell(cell, 1, mxCreateDoubleMatrix(2, 2, mxREAL));
  EXPECT_EQ(mxGetN(mxGetCell(cell, 0)), 2u);
  EXPECT_TRUE(mxIsDouble(mxGetCell(cell, 1)));
  EXPECT_EQ(mxGetCell(cell, 2), nullptr);
  mxArray *stray = mxCreateString("x");
  mxSetCell(cell, 5, stray);  // out of range: nothing taken
  // The out-of-range set did not take stray, so the test still owns it and must destroy it.
  mxDestroyArray(stray);
  mxDestroyArray(cell);
}

// Fields keep the order given, so "zeta" stays at number 0. An unknown name gives -1. Element
// index 2 is past the two elements of the 2x1 array, so it reads as null.
TEST(MxArray, StructsKeepFieldOrderAndRefuseBadNames) {
  const mwSize dims[2] = {2, 1};
  const char *fields[] = {"zeta", "alpha"};
  mxArray *record = mxCreateStructArray(2, dims, 2, fields);
  ASSERT_TRUE(mxIsStruct(record));
  EXPECT_EQ(mxGetNumberOfFields(record), 2);
  EXPECT_STREQ(mxGetFieldNameByNumber(record, 0), "zeta");
  EXPECT_EQ(mxGetFieldNumber(record, "alpha"), 1);
  EXPECT_EQ(mxGetFieldNumber(record, "beta"), -1);
  mxSetFieldByNumber(record, 1, 1, mxCreateString("v"));
  EXPECT_TRUE(mxIsChar(mxGetFieldByNumber(record, 1, 1)));
  EXPECT_EQ(mxGetFieldByNumber(record, 0, 1), nullptr);
  EXPECT_EQ(mxGetFieldByNumber(record, 2, 0), nullptr);
  mxDestroyArray(record);
  // A duplicate name, a name with a space and a name starting with a digit must each make creation
  // fail.
  const char *bad[][2] = {{"a", "a"}, {"a b", "c"}, {"1x", "c"}};
  for (auto &names : bad) EXPECT_EQ(mxCreateStructArray(2, dims, 2, names), nullptr) << names[0];
}

// Jc has n+1 entries, 4 for three columns. They are all zero because nothing has been stored yet,
// while room for nzmax 5 values, imaginary ones included, is already there.
TEST(MxArray, SparseMatricesHaveRoomForNzmax) {
  mxArray *sparse = mxCreateSparse(4, 3, 5, mxCOMPLEX);
  ASSERT_TRUE(mxIsSparse(sparse));
  EXPECT_EQ(mxGetNzmax(sparse), 5u);
  EXPECT_NE(mxGetPi(sparse), nullptr);
  for (mwIndex c = 0; c <= 3; ++c) EXPECT_EQ(mxGetJc(sparse)[c], 0u);
  mxDestroyArray(sparse);
  // A sparse logical matrix has no double data, so mxGetPr is null. Its elements are 1 byte wide.
  mxArray *logical = mxCreateSparseLogicalMatrix(2, 2, 0);
  EXPECT_TRUE(mxIsLogical(logical));
  EXPECT_EQ(mxGetPr(logical), nullptr);
  EXPECT_EQ(mxGetElementSize(logical), 1u);
  mxDestroyArray(logical);
}

// A null array must be tolerated by every call here. Its queries report false or 0, but still two
// dimensions.
TEST(MxArray, NullIsHarmless) {
  mxDestroyArray(nullptr);
  mxFree(nullptr);
  EXPECT_FALSE(mxIsChar(nullptr));
  EXPECT_FALSE(mxIsDouble(nullptr));
  EXPECT_EQ(mxGetPr(nullptr), nullptr);
  EXPECT_EQ(mxGetM(nullptr), 0u);
  EXPECT_EQ(mxGetNumberOfDimensions(nullptr), 2u);
}

TEST(MxArray, CallocIsZeroedAndFreed) {
  // A count of 0 must still give a non-null block, so mxCalloc's result can always be checked and
  // freed alike.
  for (size_t count : {size_t(0), size_t(1), size_t(100)}) {
    auto *block = static_cast<unsigned char *>(mxCalloc(count, 3));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < count * 3; ++i) EXPECT_EQ(block[i], 0);
    mxFree(block);
  }
}

} // namespace

// The MX calls: creation, shape, class and data access, strings, memory.
#include "matrix.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct DoubleCase {
  mwSize m, n;
  mxComplexity complexity;
};

class DoubleMatrix : public ::testing::TestWithParam<DoubleCase> {};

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

TEST(MxArray, HugeMatrixFailsCleanly) {
  EXPECT_EQ(mxCreateDoubleMatrix(SIZE_MAX / 4, 8, mxREAL), nullptr);
  EXPECT_EQ(mxCreateDoubleMatrix(SIZE_MAX / 16, 1, mxCOMPLEX), nullptr);
}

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
  EXPECT_EQ(mxGetPr(array), nullptr);
  EXPECT_EQ(std::memcmp(mxGetChars(array), c.text, c.length), 0);
  char buffer[64];
  EXPECT_EQ(mxGetString(array, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, c.text);
  mxDestroyArray(array);
}

INSTANTIATE_TEST_SUITE_P(Texts, String,
                         ::testing::Values(StringCase{"", 0}, StringCase{"abc", 3},
                                           StringCase{"caf\xc3\xa9", 5},
                                           StringCase{"two words", 9}));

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

TEST(MxArray, GetStringOfANumberFails) {
  mxArray *array = mxCreateDoubleMatrix(1, 1, mxREAL);
  char buffer[8] = "xxxxxxx";
  EXPECT_NE(mxGetString(array, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_NE(mxGetString(array, nullptr, 8), 0);
  mxDestroyArray(array);
}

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
  for (size_t count : {size_t(0), size_t(1), size_t(100)}) {
    auto *block = static_cast<unsigned char *>(mxCalloc(count, 3));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < count * 3; ++i) EXPECT_EQ(block[i], 0);
    mxFree(block);
  }
}

} // namespace

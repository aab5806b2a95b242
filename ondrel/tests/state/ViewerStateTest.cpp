#include <gtest/gtest.h>

#include "ondrel/ViewerState.h"

using ondrel::Quaternion;
using ondrel::Vec;
using ondrel::ViewerState;

namespace {

ViewerState sample() {
  ViewerState s;
  s.cameraPosition = Vec(1.25f, -3, 7.5f);
  s.cameraOrientation = Quaternion(Vec(0.1f, 1, 0.3f), 0.7);
  s.fieldOfView = 0.6f;
  s.sceneRadius = 2.5f;
  s.sceneCenter = Vec(0, 1, -1);
  s.axisIsDrawn = true;
  s.fpsIsDisplayed = true;
  return s;
}

TEST(ViewerState, TextRoundTripKeepsEveryValue) {
  const ViewerState s = sample();
  QString error;
  const auto back = ViewerState::fromText(s.toText(), &error);
  ASSERT_TRUE(back) << error.toStdString();
  EXPECT_EQ(back->cameraPosition, s.cameraPosition);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(back->cameraOrientation[i], s.cameraOrientation[i]);
  EXPECT_EQ(back->fieldOfView, s.fieldOfView);
  EXPECT_EQ(back->sceneRadius, s.sceneRadius);
  EXPECT_EQ(back->sceneCenter, s.sceneCenter);
  EXPECT_TRUE(back->axisIsDrawn);
  EXPECT_FALSE(back->gridIsDrawn);
  EXPECT_TRUE(back->fpsIsDisplayed);
  EXPECT_FALSE(back->stereo);
}

struct Damage {
  const char* name;
  QString (*apply)(const QString&);
};

class DamagedState : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedState, IsRefusedWithAReason) {
  QString error;
  EXPECT_FALSE(ViewerState::fromText(GetParam().apply(sample().toText()), &error));
  EXPECT_FALSE(error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedState,
    ::testing::Values(
        Damage{"Empty", [](const QString&) { return QString(); }},
        Damage{"Truncated", [](const QString& t) { return t.left(t.size() / 2); }},
        Damage{"Garbage", [](const QString&) { return QString("\x01\x02 not a state file\n"); }},
        Damage{"BadNumber", [](const QString& t) { return QString(t).replace("sceneRadius 2.5", "sceneRadius two"); }},
        Damage{"NotFinite", [](const QString& t) { return QString(t).replace("sceneRadius 2.5", "sceneRadius nan"); }},
        Damage{"NegativeRadius", [](const QString& t) { return QString(t).replace("sceneRadius 2.5", "sceneRadius -1"); }},
        Damage{"MissingValue", [](const QString& t) { return QString(t).replace("cameraPosition 1.25 -3 7.5", "cameraPosition 1.25 -3"); }},
        Damage{"UnknownEntry", [](const QString& t) { return t + "frobnicate 1\n"; }},
        Damage{"NoRotation", [](const QString& t) {
          const int at = t.indexOf("cameraOrientation");
          return t.left(at) + "cameraOrientation 0 0 0 0" + t.mid(t.indexOf('\n', at));
        }},
        Damage{"OtherVersion", [](const QString& t) { return QString(t).replace("version 1", "version 7"); }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

}  // namespace

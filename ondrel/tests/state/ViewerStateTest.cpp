/*
 * Checks that ViewerState survives its own text format and refuses broken text. sample() sets
 * every field to a value other than its default and fills two camera-path slots, so a round trip
 * cannot pass by falling back to defaults. The tests compare that text read back through fromText,
 * with some lines removed or added. fromText gives an optional-like result that tests false on
 * refusal and then fills the error string, and through its third argument it reports whether the
 * file came from a newer version.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cmath>

#include "ondrel/ViewerState.h"

using ondrel::CameraPath;
using ondrel::Quaternion;
using ondrel::Vec;
using ondrel::ViewerState;

namespace {

// gridIsDrawn and stereo stay false, so the round trip must also bring back values that were never
// set.
ViewerState sample() {
  ViewerState s;
  s.cameraPosition = Vec(1.25f, -3, 7.5f);
  s.cameraOrientation = Quaternion(Vec(0.1f, 1, 0.3f), 0.7);
  s.fieldOfView = 0.6f;
  s.sceneRadius = 2.5f;
  s.sceneCenter = Vec(0, 1, -1);
  s.axisIsDrawn = true;
  s.fpsIsDisplayed = true;
  s.navigationStyle = 1;
  s.rotationSpeed = 0.75f;
  s.orthographic = true;
  CameraPath& loop = s.cameraPaths[3];
  // Key times are 0.1, 0.8, 1.5 and 2.2, and -1/3 has no exact binary form, so the exact
  // comparisons later only pass if the text keeps every digit.
  for (int i = 0; i < 4; ++i)
    loop.addKey({Vec(float(i), 0.5f * i, -1.0f / 3.0f), Quaternion(Vec(0, 1, 0.2f), 0.4 * i)}, 0.1 + i * 0.7);
  loop.setLooped(true);
  loop.setClosingDuration(1.3);
  // Slot 12 holds a single key at time 0; 12 is the highest slot the tests fill, and the damage
  // cases refuse 13.
  s.cameraPaths[12].addKey({Vec(1, 2, 3), Quaternion()}, 0.0);
  return s;
}

TEST(ViewerState, TextRoundTripKeepsEveryValue) {
  const ViewerState s = sample();
  QString error;
  const auto back = ViewerState::fromText(s.toText(), &error);
  ASSERT_TRUE(back) << error.toStdString();
  EXPECT_EQ(back->cameraPosition, s.cameraPosition);
  // Orientation is compared per component within a few ulps rather than exactly; position, field
  // of view and radius must come back bit for bit.
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(back->cameraOrientation[i], s.cameraOrientation[i]);
  EXPECT_EQ(back->fieldOfView, s.fieldOfView);
  EXPECT_EQ(back->sceneRadius, s.sceneRadius);
  EXPECT_EQ(back->sceneCenter, s.sceneCenter);
  EXPECT_TRUE(back->axisIsDrawn);
  EXPECT_FALSE(back->gridIsDrawn);
  EXPECT_TRUE(back->fpsIsDisplayed);
  EXPECT_FALSE(back->stereo);
  EXPECT_EQ(back->navigationStyle, 1);
  EXPECT_EQ(back->rotationSpeed, 0.75f);
  EXPECT_TRUE(back->orthographic);
}

// A path read back plays through its keys' poses at its keys' times.
TEST(ViewerState, CameraPathsComeBackWhole) {
  const ViewerState s = sample();
  QString error;
  const auto back = ViewerState::fromText(s.toText(), &error);
  ASSERT_TRUE(back) << error.toStdString();
  // Exactly two paths back means no empty paths are made for the unused slot numbers.
  ASSERT_EQ(back->cameraPaths.size(), 2u);
  const CameraPath& path = back->cameraPaths.at(3);
  const CameraPath& original = s.cameraPaths.at(3);
  EXPECT_TRUE(path.isLooped());
  EXPECT_DOUBLE_EQ(path.closingDuration(), 1.3);
  ASSERT_EQ(path.keyCount(), original.keyCount());
  for (int i = 0; i < path.keyCount(); ++i) {
    const CameraPath::Key& key = original.keys()[i];
    EXPECT_EQ(path.keys()[i].time, key.time);
    // poseAt takes a time measured from the path's start, so the start time is subtracted; for
    // slot 3 the first key, at 0.1, is asked for at 0.
    const CameraPath::Pose at = path.poseAt(key.time - path.startTime());
    EXPECT_NEAR((at.position - key.pose.position).norm(), 0.0f, 1e-6f) << i;
    // The absolute dot product accepts q or -q, which give the same rotation.
    EXPECT_LT(1.0 - std::fabs(Quaternion::dot(at.orientation, key.pose.orientation)), 1e-6) << i;
  }
  EXPECT_EQ(back->cameraPaths.at(12).keyCount(), 1);
}

// Files written before the navigation settings and paths existed still read, with defaults.
TEST(ViewerState, AnOlderFileWithoutTheLaterSettingsReads) {
  // Each line is removed by its prefix, so "cameraPath" also removes every "cameraPathKey" line.
  QStringList lines = sample().toText().split('\n');
  for (const char* later : {"navigationStyle", "rotationSpeed", "orthographic", "cameraPath"})
    lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(later); }),
                lines.end());
  QString error;
  const auto back = ViewerState::fromText(lines.join('\n'), &error);
  ASSERT_TRUE(back) << error.toStdString();
  EXPECT_EQ(back->navigationStyle, 0);
  EXPECT_EQ(back->rotationSpeed, 1.0f);
  EXPECT_FALSE(back->orthographic);
  EXPECT_TRUE(back->cameraPaths.empty());
  // The axis entry still reads, so dropping the later lines leaves the earlier ones parsed.
  EXPECT_TRUE(back->axisIsDrawn);
}

// A newer version's file gives the entries this version knows; those it does not are passed
// over, and the caller is told the file is newer.
TEST(ViewerState, ANewerVersionsFileGivesTheEntriesThisVersionKnows) {
  const ViewerState s = sample();
  // The version number is raised and two entries this version does not know are added; writing the
  // result out again must give the original text, so the unknown entries are dropped and every
  // known one is kept.
  const QString newer = QString(s.toText()).replace("version 1", "version 4") + "lensShift 0.25 0.5\nhistory 3\n";
  QString error;
  bool fromNewer = false;
  const auto back = ViewerState::fromText(newer, &error, &fromNewer);
  ASSERT_TRUE(back) << error.toStdString();
  EXPECT_TRUE(fromNewer);
  EXPECT_EQ(back->toText(), s.toText());
  // fromNewer is preset to true, so the check shows fromText clears it for a current file rather
  // than just leaving it alone.
  fromNewer = true;
  ASSERT_TRUE(ViewerState::fromText(s.toText(), &error, &fromNewer));
  EXPECT_FALSE(fromNewer);
}

struct Damage {
  const char* name;
  // apply takes the valid text of sample() and returns the damaged text.
  QString (*apply)(const QString&);
};

class DamagedState : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedState, IsRefusedWithAReason) {
  QString error;
  EXPECT_FALSE(ViewerState::fromText(GetParam().apply(sample().toText()), &error));
  // A refusal must also say why.
  EXPECT_FALSE(error.isEmpty());
}

// "lensShift" is skipped in a version 4 file but refused here in a version 1 file.
// "PathKeyTimesGoBack" adds a key at -1 after slot 12's only key at 0, so key times may not
// decrease.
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
          // The whole orientation line is replaced by a zero quaternion; the text from the next
          // line break on is kept, so the lines after it stay intact.
          const int at = t.indexOf("cameraOrientation");
          return t.left(at) + "cameraOrientation 0 0 0 0" + t.mid(t.indexOf('\n', at));
        }},
        // A newer version is read for what this one knows (below); one before the first is not.
        Damage{"VersionBeforeTheFirst", [](const QString& t) { return QString(t).replace("version 1", "version 0"); }},
        Damage{"VersionNoNumber", [](const QString& t) { return QString(t).replace("version 1", "version x"); }},
        Damage{"UnknownEntryOfThisVersion", [](const QString& t) { return t + "lensShift 0.25\n"; }},
        Damage{"UnknownNavigationStyle",
               [](const QString& t) { return QString(t).replace("navigationStyle 1", "navigationStyle 2"); }},
        Damage{"ZeroRotationSpeed",
               [](const QString& t) { return QString(t).replace("rotationSpeed 0.75", "rotationSpeed 0"); }},
        Damage{"PathNumberOutOfRange", [](const QString& t) { return t + "cameraPath 13 0 1\n"; }},
        Damage{"PathNumberNotWhole", [](const QString& t) { return t + "cameraPathKey 2.5 0 0 0 0 0 0 0 1\n"; }},
        Damage{"PathKeyTimesGoBack", [](const QString& t) { return t + "cameraPathKey 12 -1 0 0 0 0 0 0 1\n"; }},
        Damage{"PathKeyNoRotation", [](const QString& t) { return t + "cameraPathKey 5 0 0 0 0 0 0 0 3\n"; }},
        Damage{"PathKeyShort", [](const QString& t) { return t + "cameraPathKey 5 0 0 0 0\n"; }},
        Damage{"NegativeClosingTime", [](const QString& t) { return t + "cameraPath 3 1 -2\n"; }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

}  // namespace

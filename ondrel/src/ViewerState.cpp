/*
 * Saves and loads viewer settings as text: a header, a version line, then lines of a key followed
 * by numbers. One table of Field rows serves every direction. toText writes each row's lines,
 * fromText parses and checks them into a ViewerState, of captures a state from an Ondrel and
 * applyTo puts it back. A new setting needs one row, using laterField so that older files stay
 * readable.
 */
#include "ondrel/ViewerState.h"

#include <QMap>
#include <QStringList>

#include <cmath>
#include <functional>
#include <vector>

#include "ondrel/Ondrel.h"

namespace ondrel {

namespace {
using NavigationStyle = ManipulatedCameraFrame::NavigationStyle;

// fromText skips this like any line that starts with '#'.
const char* const header = "# Ondrel viewer state";
const char* const versionKey = "version";
// Files with a lower version are refused; higher ones are read with unknown keys passed over.
const int formatVersion = 1;

// Seventeen significant digits bring any double back from text exactly.
QString number(double value) { return QString::number(value, 'g', 17); }

// A unit quaternion, give or take what a file's rounding leaves.
bool isRotation(const Quaternion& q) {
  // For example (0, 0, 0, 0.9995) passes and (0, 0, 0, 0.99) does not.
  return std::fabs(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]) - 1.0) <= 1e-3;
}

// How a field's type becomes numbers in the file and back.
template <class T>
struct Codec;
template <>
struct Codec<float> {
  // count is how many numbers a value takes on its line, and so in the buffers that write fills
  // and read takes.
  static constexpr int count = 1;
  static void write(float v, double* out) { out[0] = v; }
  static float read(const double* in) { return float(in[0]); }
};
template <>
struct Codec<int> {
  static constexpr int count = 1;
  static void write(int v, double* out) { out[0] = v; }
  // Truncates toward zero, so 1.9 in a file reads as 1.
  static int read(const double* in) { return int(in[0]); }
};
template <>
struct Codec<bool> {
  static constexpr int count = 1;
  static void write(bool v, double* out) { out[0] = v ? 1.0 : 0.0; }
  // Any nonzero number reads as true.
  static bool read(const double* in) { return in[0] != 0.0; }
};
template <>
struct Codec<Vec> {
  static constexpr int count = 3;
  static void write(const Vec& v, double* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
  }
  // A float written as a double with 17 digits comes back as the same float.
  static Vec read(const double* in) { return {float(in[0]), float(in[1]), float(in[2])}; }
};
template <>
struct Codec<Quaternion> {
  static constexpr int count = 4;
  static void write(const Quaternion& q, double* out) {
    for (int i = 0; i < 4; ++i) out[i] = q[i];
  }
  // Not normalised; the table's checks decide whether the numbers make a rotation.
  static Quaternion read(const double* in) { return {in[0], in[1], in[2], in[3]}; }
};

// One kind of line in the file: its key and value count; the lines a state gives (one for a
// plain setting, one per item for a list) and how each is read back (with the check that
// refuses a value out of range); whether a file must have it; and where it lives in the viewer.
struct Field {
  const char* key;
  int count;
  // One vector of count numbers per file line.
  std::function<std::vector<std::vector<double>>(const ViewerState&)> lines;
  // Gets count numbers and returns an empty string, or the reason for refusing them.
  std::function<QString(ViewerState&, const double*)> read;
  // capture and restore copy between a live viewer and a state, without the file.
  std::function<void(const Ondrel&, ViewerState&)> capture;
  std::function<void(Ondrel&, const ViewerState&)> restore;
  // Settings added after the first files were written may be missing: they keep their default.
  bool required{true};
};

template <class T>
Field field(const char* key, T ViewerState::*member, std::function<T(const Ondrel&)> get,
            std::function<void(Ondrel&, const T&)> set, std::function<QString(const T&)> check = {}) {
  // The codec converts through the member pointer, so each row names only its key, getter, setter
  // and check. The value is stored before check runs, and a refused one is left in a state that
  // fromText then discards.
  return {key,
          Codec<T>::count,
          [member](const ViewerState& s) {
            std::vector<double> values(Codec<T>::count);
            Codec<T>::write(s.*member, values.data());
            return std::vector<std::vector<double>>{values};
          },
          [member, check](ViewerState& s, const double* in) {
            s.*member = Codec<T>::read(in);
            return check ? check(s.*member) : QString();
          },
          [member, get](const Ondrel& v, ViewerState& s) { s.*member = get(v); },
          [member, set](Ondrel& v, const ViewerState& s) { set(v, s.*member); }};
}

template <class T>
Field laterField(const char* key, T ViewerState::*member, std::function<T(const Ondrel&)> get,
                 std::function<void(Ondrel&, const T&)> set, std::function<QString(const T&)> check = {}) {
  // A file without this key leaves the member at its ViewerState default.
  Field f = field<T>(key, member, std::move(get), std::move(set), std::move(check));
  f.required = false;
  return f;
}

QString pathNumberError(double number) {
  // Only whole numbers from 1 to Camera::pathCount pass; 0 or 2.5 is refused.
  return number >= 1 && number <= Camera::pathCount && number == std::floor(number)
             ? QString()
             : QStringLiteral("camera path number %1 out of range").arg(number);
}

// The camera paths: one line per path (its number, whether it loops, the closing segment's
// seconds) and one per key (path number, time, position, orientation), so the table holds the
// whole format in two rows.
Field cameraPathField() {
  // Optional row. Its three numbers are path number, loop flag and closing seconds.
  return {"cameraPath", 3,
          [](const ViewerState& s) {
            std::vector<std::vector<double>> lines;
            for (const auto& [number, path] : s.cameraPaths)
              lines.push_back({double(number), path.isLooped() ? 1.0 : 0.0, path.closingDuration()});
            return lines;
          },
          [](ViewerState& s, const double* in) {
            const QString why = pathNumberError(in[0]);
            if (!why.isEmpty()) return why;
            if (in[2] < 0.0) return QStringLiteral("camera path %1: negative closing time").arg(in[0]);
            // Indexing by number creates the path when it is first seen.
            CameraPath& path = s.cameraPaths[int(in[0])];
            path.setLooped(in[1] != 0.0);
            path.setClosingDuration(in[2]);
            return QString();
          },
          [](const Ondrel& v, ViewerState& s) { s.cameraPaths = v.camera()->paths(); },
          [](Ondrel& v, const ViewerState& s) { v.camera()->setPaths(s.cameraPaths); },
          false};
}

Field cameraPathKeyField() {
  // Nine numbers: path number, time, position x y z, and the four quaternion components.
  return {"cameraPathKey", 9,
          [](const ViewerState& s) {
            std::vector<std::vector<double>> lines;
            for (const auto& [number, path] : s.cameraPaths)
              for (const CameraPath::Key& key : path.keys()) {
                std::vector<double> line{double(number), key.time};
                // Pads to nine zeros so the codecs can fill from index 2 and index 5.
                line.resize(9);
                Codec<Vec>::write(key.pose.position, &line[2]);
                Codec<Quaternion>::write(key.pose.orientation, &line[5]);
                lines.push_back(line);
              }
            return lines;
          },
          [](ViewerState& s, const double* in) {
            const QString why = pathNumberError(in[0]);
            if (!why.isEmpty()) return why;
            const CameraPath::Pose pose{Codec<Vec>::read(in + 2), Codec<Quaternion>::read(in + 5)};
            if (!isRotation(pose.orientation)) return QStringLiteral("camera path %1: a key's orientation is no rotation").arg(in[0]);
            // Keys are added in the order the file lists them, and a refusal is reported as times
            // not increasing.
            if (!s.cameraPaths[int(in[0])].addKey(pose, in[1]))
              return QStringLiteral("camera path %1: key times must increase").arg(in[0]);
            return QString();
          },
          // The paths are captured and restored whole by the cameraPath row.
          [](const Ondrel&, ViewerState&) {}, [](Ondrel&, const ViewerState&) {}, false};
}

// Built on the first call. Rows run in this order when writing, reading, capturing and restoring.
// cameraPath is therefore read before cameraPathKey, so a path's loop flag and closing time are
// set before its keys.
const std::vector<Field>& fields() {
  static const std::vector<Field> table = {
      field<Vec>("cameraPosition", &ViewerState::cameraPosition, [](const Ondrel& v) { return v.camera()->position(); },
                 [](Ondrel& v, const Vec& p) { v.camera()->setPosition(p); }),
      field<Quaternion>(
          "cameraOrientation", &ViewerState::cameraOrientation,
          [](const Ondrel& v) { return v.camera()->orientation(); },
          [](Ondrel& v, const Quaternion& q) { v.camera()->setOrientation(q); },
          [](const Quaternion& q) {
            return isRotation(q) ? QString() : QStringLiteral("the camera orientation is no rotation");
          }),
      field<float>("fieldOfView", &ViewerState::fieldOfView, [](const Ondrel& v) { return v.camera()->fieldOfView(); },
                   [](Ondrel& v, const float& f) { v.camera()->setFieldOfView(f); },
                   [](const float& f) {
                     // 3.1 stays just under pi.
                     return f > 0.0f && f < 3.1f ? QString() : QStringLiteral("field of view out of range");
                   }),
      field<float>("sceneRadius", &ViewerState::sceneRadius, [](const Ondrel& v) { return v.sceneRadius(); },
                   [](Ondrel& v, const float& r) { v.setSceneRadius(r); },
                   [](const float& r) { return r > 0.0f ? QString() : QStringLiteral("scene radius out of range"); }),
      field<Vec>("sceneCenter", &ViewerState::sceneCenter, [](const Ondrel& v) { return v.sceneCenter(); },
                 [](Ondrel& v, const Vec& c) { v.setSceneCenter(c); }),
      field<bool>("axisIsDrawn", &ViewerState::axisIsDrawn, [](const Ondrel& v) { return v.axisIsDrawn(); },
                  [](Ondrel& v, const bool& on) { v.setAxisIsDrawn(on); }),
      field<bool>("gridIsDrawn", &ViewerState::gridIsDrawn, [](const Ondrel& v) { return v.gridIsDrawn(); },
                  [](Ondrel& v, const bool& on) { v.setGridIsDrawn(on); }),
      field<bool>("fpsIsDisplayed", &ViewerState::fpsIsDisplayed, [](const Ondrel& v) { return v.FPSIsDisplayed(); },
                  [](Ondrel& v, const bool& on) { v.setFPSIsDisplayed(on); }),
      field<bool>("stereo", &ViewerState::stereo, [](const Ondrel& v) { return v.displaysInStereo(); },
                  [](Ondrel& v, const bool& on) { v.setStereoDisplay(on); }),
      laterField<int>(
          "navigationStyle", &ViewerState::navigationStyle,
          [](const Ondrel& v) { return int(v.camera()->frame()->navigationStyle()); },
          [](Ondrel& v, const int& style) { v.camera()->frame()->setNavigationStyle(NavigationStyle(style)); },
          [](const int& style) {
            // fromText refuses any other number, so no other value from a file gets cast to
            // NavigationStyle.
            return style == int(NavigationStyle::Trackball) || style == int(NavigationStyle::Turntable)
                       ? QString()
                       : QStringLiteral("unknown navigation style");
          }),
      laterField<float>(
          "rotationSpeed", &ViewerState::rotationSpeed, [](const Ondrel& v) { return v.camera()->frame()->rotationSpeed(); },
          [](Ondrel& v, const float& speed) { v.camera()->frame()->setRotationSpeed(speed); },
          [](const float& speed) {
            // Range is (0, 100]; zero and negative speeds are refused.
            return speed > 0.0f && speed <= 100.0f ? QString() : QStringLiteral("rotation speed out of range");
          }),
      laterField<bool>("orthographic", &ViewerState::orthographic,
                       [](const Ondrel& v) { return v.camera()->type() == Camera::Type::Orthographic; },
                       [](Ondrel& v, const bool& on) {
                         v.camera()->setType(on ? Camera::Type::Orthographic : Camera::Type::Perspective);
                       }),
      cameraPathField(),
      cameraPathKeyField(),
  };
  return table;
}
}  // namespace

QString ViewerState::toText() const {
  // The header comes first, then the version line as "version 1".
  QStringList lines{QString::fromLatin1(header), QStringLiteral("%1 %2").arg(versionKey).arg(formatVersion)};
  for (const Field& f : fields()) {
    for (const std::vector<double>& values : f.lines(*this)) {
      QStringList words{QString::fromLatin1(f.key)};
      for (double v : values) words << number(v);
      lines << words.join(' ');
    }
  }
  // The final newline becomes an empty last line, which fromText skips.
  return lines.join('\n') + '\n';
}

std::optional<ViewerState> ViewerState::fromText(const QString& text, QString* error, bool* fromNewerVersion) {
  auto fail = [error](const QString& why) -> std::optional<ViewerState> {
    if (error) *error = why;
    return std::nullopt;
  };
  // The number of values a key carries, or -1 for a key no row knows.
  auto countOf = [](const QString& key) {
    if (key == QLatin1String(versionKey)) return 1;
    for (const Field& f : fields())
      if (key == QLatin1String(f.key)) return f.count;
    return -1;
  };

  // The version comes first: a newer version's file may hold entries this one does not know,
  // which are passed over, while the entries it knows are read as always.
  const QStringList lines = text.split('\n');
  int version = -1;
  // First pass: finds the first two-word version line anywhere in the text. Later version lines
  // pass the count check in the second pass but are never read.
  for (const QString& line : lines) {
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    if (words.size() == 2 && words[0] == QLatin1String(versionKey)) {
      bool ok = false;
      version = words[1].toInt(&ok);
      // A version that is no integer, or is older than formatVersion, is refused.
      if (!ok || version < formatVersion) return fail(QStringLiteral("unknown version \"%1\"").arg(words[1]));
      break;
    }
  }
  if (version < 0) return fail(QStringLiteral("\"%1\" is missing").arg(versionKey));
  // newer lets unknown keys through below and is passed back to a caller who asks.
  const bool newer = version > formatVersion;
  if (fromNewerVersion) *fromNewerVersion = newer;

  // Every line of each key, in the file's order.
  QMap<QString, std::vector<std::vector<double>>> values;
  for (int i = 0; i < lines.size(); ++i) {
    // Trimming also removes a trailing carriage return.
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    // The line is not empty after trimming, so words[0] exists.
    const int expected = countOf(words[0]);
    if (expected < 0 && newer) continue;
    if (expected < 0) return fail(QStringLiteral("line %1: unknown entry \"%2\"").arg(i + 1).arg(words[0]));
    // A known key with the wrong number of values fails even in a newer file.
    if (words.size() != expected + 1)
      return fail(QStringLiteral("line %1: \"%2\" takes %3 values").arg(i + 1).arg(words[0]).arg(expected));
    std::vector<double> numbers;
    for (int w = 1; w < words.size(); ++w) {
      bool ok = false;
      const double v = words[w].toDouble(&ok);
      if (!ok || !std::isfinite(v)) return fail(QStringLiteral("line %1: \"%2\" is no number").arg(i + 1).arg(words[w]));
      numbers.push_back(v);
    }
    // Lines of one key keep the file's order. For a plain setting given twice, the last line read
    // wins.
    values[words[0]].push_back(numbers);
  }

  ViewerState state;
  // The file is read in table order, not file order. The first refusal ends the load, and no
  // partial state is returned.
  for (const Field& f : fields()) {
    if (!values.contains(f.key)) {
      // A missing required key fails; a missing optional one keeps the default.
      if (f.required) return fail(QStringLiteral("\"%1\" is missing").arg(f.key));
      continue;
    }
    for (const std::vector<double>& line : values[f.key]) {
      const QString why = f.read(state, line.data());
      if (!why.isEmpty()) return fail(why);
    }
  }
  return state;
}

ViewerState ViewerState::of(const Ondrel& viewer) {
  ViewerState state;
  for (const Field& f : fields()) f.capture(viewer, state);
  return state;
}

void ViewerState::applyTo(Ondrel& viewer) const {
  // Setters run in table order, so moving a row changes when its setter is called.
  for (const Field& f : fields()) f.restore(viewer, *this);
}

}  // namespace ondrel

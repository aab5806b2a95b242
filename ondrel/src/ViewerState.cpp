#include "ondrel/ViewerState.h"

#include <QMap>
#include <QStringList>

#include <cmath>
#include <vector>

namespace ondrel {

namespace {
const char* const header = "# Ondrel viewer state";
const int formatVersion = 1;

QString number(double value) { return QString::number(value, 'g', 17); }

// Every key with its value count, in file order.
const std::vector<std::pair<QString, int>>& keys() {
  static const std::vector<std::pair<QString, int>> table = {
      {"version", 1},    {"cameraPosition", 3}, {"cameraOrientation", 4}, {"fieldOfView", 1},
      {"sceneRadius", 1}, {"sceneCenter", 3},   {"axisIsDrawn", 1},       {"gridIsDrawn", 1},
      {"fpsIsDisplayed", 1}, {"stereo", 1}};
  return table;
}
}  // namespace

QString ViewerState::toText() const {
  const Quaternion& q = cameraOrientation;
  QStringList lines{QString::fromLatin1(header),
                    QStringLiteral("version %1").arg(formatVersion),
                    QStringLiteral("cameraPosition %1 %2 %3")
                        .arg(number(cameraPosition.x), number(cameraPosition.y), number(cameraPosition.z)),
                    QStringLiteral("cameraOrientation %1 %2 %3 %4")
                        .arg(number(q.x()), number(q.y()), number(q.z()), number(q.w())),
                    QStringLiteral("fieldOfView %1").arg(number(fieldOfView)),
                    QStringLiteral("sceneRadius %1").arg(number(sceneRadius)),
                    QStringLiteral("sceneCenter %1 %2 %3")
                        .arg(number(sceneCenter.x), number(sceneCenter.y), number(sceneCenter.z)),
                    QStringLiteral("axisIsDrawn %1").arg(int(axisIsDrawn)),
                    QStringLiteral("gridIsDrawn %1").arg(int(gridIsDrawn)),
                    QStringLiteral("fpsIsDisplayed %1").arg(int(fpsIsDisplayed)),
                    QStringLiteral("stereo %1").arg(int(stereo))};
  return lines.join('\n') + '\n';
}

std::optional<ViewerState> ViewerState::fromText(const QString& text, QString* error) {
  auto fail = [error](const QString& why) -> std::optional<ViewerState> {
    if (error) *error = why;
    return std::nullopt;
  };

  QMap<QString, std::vector<double>> values;
  const QStringList lines = text.split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    int expected = -1;
    for (const auto& [key, count] : keys())
      if (key == words[0]) expected = count;
    if (expected < 0) return fail(QStringLiteral("line %1: unknown entry \"%2\"").arg(i + 1).arg(words[0]));
    if (words.size() != expected + 1)
      return fail(QStringLiteral("line %1: \"%2\" takes %3 values").arg(i + 1).arg(words[0]).arg(expected));
    std::vector<double> numbers;
    for (int w = 1; w < words.size(); ++w) {
      bool ok = false;
      const double v = words[w].toDouble(&ok);
      if (!ok || !std::isfinite(v)) return fail(QStringLiteral("line %1: \"%2\" is no number").arg(i + 1).arg(words[w]));
      numbers.push_back(v);
    }
    values[words[0]] = numbers;
  }
  for (const auto& entry : keys())
    if (!values.contains(entry.first)) return fail(QStringLiteral("\"%1\" is missing").arg(entry.first));
  if (values["version"][0] != formatVersion) return fail(QStringLiteral("unknown version"));

  ViewerState state;
  const auto& p = values["cameraPosition"];
  state.cameraPosition = Vec(float(p[0]), float(p[1]), float(p[2]));
  const auto& q = values["cameraOrientation"];
  const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (std::fabs(norm - 1.0) > 1e-3) return fail(QStringLiteral("the camera orientation is no rotation"));
  state.cameraOrientation = Quaternion(q[0], q[1], q[2], q[3]);
  state.fieldOfView = float(values["fieldOfView"][0]);
  if (!(state.fieldOfView > 0.0f && state.fieldOfView < 3.1f)) return fail(QStringLiteral("field of view out of range"));
  state.sceneRadius = float(values["sceneRadius"][0]);
  if (!(state.sceneRadius > 0.0f)) return fail(QStringLiteral("scene radius out of range"));
  const auto& c = values["sceneCenter"];
  state.sceneCenter = Vec(float(c[0]), float(c[1]), float(c[2]));
  state.axisIsDrawn = values["axisIsDrawn"][0] != 0.0;
  state.gridIsDrawn = values["gridIsDrawn"][0] != 0.0;
  state.fpsIsDisplayed = values["fpsIsDisplayed"][0] != 0.0;
  state.stereo = values["stereo"][0] != 0.0;
  return state;
}

}  // namespace ondrel

// GetVariable and PutVariable: workspace values to and from the wire.
#include "EngineServer.h"

namespace tellurix {
namespace proto = protocol;

void EngineServer::handleGet(std::uint64_t length) {
  const std::string name = readText(length, length);
  if (!isVariableName(name)) return sendFailure("invalid variable name");
  const octave_value value = _session.variable(name);
  if (!value.is_defined())
    return sendFailure("'" + name + "' undefined", proto::kUndefinedIdentifier);
  std::vector<wire::Value> values(1);
  std::string error;
  if (!toWireValue(value, values[0], _sentData, error)) return sendFailure(error);
  sendReply(proto::kOk, "", "", "", std::move(values));
}

void EngineServer::handlePut(std::uint64_t length) {
  std::uint64_t left = length;
  std::string name, error;
  if (!readName(left, wire::kMaxNameLength, name, error)) return sendFailure(error);
  if (!isVariableName(name)) {
    skipRest(left);
    return sendFailure("invalid variable name");
  }
  // The old value goes first, so replacing a large variable never holds two copies.
  _session.clearVariable(name);
  wire::Value received;
  if (!readValue(left, received, error)) return sendFailure("malformed value: " + error);
  if (left != 0) {
    skipRest(left);
    return sendFailure("malformed value: bytes after the value");
  }
  octave_value value;
  if (!fromWireValue(received, value, error)) return sendFailure(error);
  received = wire::Value{};
  if (!_session.assign(name, value, error)) return sendFailure(error);
  sendReply(proto::kOk, "", "", "", {});
}

} // namespace tellurix

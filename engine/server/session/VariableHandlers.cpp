// GetVariable and PutVariable: workspace values to and from the wire.
#include "EngineServer.h"

namespace tellurix {
namespace proto = protocol;

void EngineServer::handleGet(std::uint64_t length) {
  const std::string name = readText(length, length);
  if (!isVariableName(name)) return sendFailure("invalid variable name");
  const octave_value value = _session.variable(name);
  if (!value.is_defined())
    return sendFailure("'" + name + "' undefined", TELLURIX_ID_UNDEFINED);
  std::vector<wire::Value> values(1);
  std::string error;
  // A complex array is split straight into the shared region, where its reply is laid.
  const SplitRoom room = [this](std::size_t bytes) { return _region.roomForData(2 * bytes); };
  if (!toWireValue(value, values[0], _sentData, error, room)) return sendFailure(error);
  sendReply(proto::kOk, "", "", "", std::move(values));
}

bool EngineServer::receivePut(std::uint64_t length, std::string &name, octave_value &value,
                              std::string &error) {
  std::uint64_t left = length;
  if (!readName(left, wire::kMaxNameLength, name, error)) return false;
  if (!isVariableName(name)) {
    skipRest(left);
    error = "invalid variable name";
    return false;
  }
  wire::Value received;
  if (!readValue(left, received, error)) {
    error = "malformed value: " + error;
    return false;
  }
  if (left != 0) {
    skipRest(left);
    error = "malformed value: bytes after the value";
    return false;
  }
  return fromWireValue(received, value, error);
}

bool EngineServer::receivePutDecision() {
  proto::FrameHeader header{};
  if (!_input.readFrameHeader(header) || header.length != 0) quit(proto::kExitProtocolBroken);
  if (header.type == static_cast<std::uint32_t>(proto::MessageType::PutCommit)) return true;
  if (header.type == static_cast<std::uint32_t>(proto::MessageType::PutAbort)) return false;
  quit(proto::kExitProtocolBroken);
}

void EngineServer::handlePut(std::uint64_t length) {
  std::string name, error;
  octave_value value;
  const bool received = receivePut(length, name, value, error);
  // The old value stays until the new one has arrived whole and the client still wants it.
  if (!receivePutDecision()) return sendFailure("interrupted", TELLURIX_ID_INTERRUPTED);
  if (!received) return sendFailure(error);
  if (!_session.assign(name, value, error)) return sendFailure(error);
  sendReply(proto::kOk, "", "", "", {});
}

} // namespace tellurix

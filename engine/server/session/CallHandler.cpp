// Call: a function called by name with values as arguments, its results sent back.
#include "EngineServer.h"

namespace tellurix {
namespace proto = protocol;

// Converts each of the nargout results in turn. The first output that is missing or cannot be
// converted turns the whole outcome into a failure with no values; for example, nargout 2 with one
// result fails with "output 2 is not defined".
void EngineServer::resultsToWire(OctaveSession::Outcome &outcome, const std::string &function,
                                 int nargout, std::vector<wire::Value> &values) {
  values.resize(static_cast<std::size_t>(nargout));
  for (int i = 0; i < nargout; ++i) {
    std::string error;
    if (i >= outcome.results.length() || !outcome.results(i).is_defined()) {
      error = function + ": output " + std::to_string(i + 1) + " is not defined";
      outcome.identifier = TELLURIX_ID_UNDEFINED;
    } else if (toWireValue(outcome.results(i), values[i], _sentData, error)) {
      continue;
    }
    outcome.status = proto::kFailed;
    outcome.error = error;
    values.clear();
    return;
  }
}

void EngineServer::handleCall(std::uint64_t length) {
  std::uint64_t left = length;
  std::string function, error;
  if (!readName(left, wire::kMaxFunctionNameLength, function, error)) return sendFailure(error);
  // Read as two raw 64-bit counts right after the name, and each is checked against kMaxCallValues
  // before any value is read, so an oversized count never drives the argument loop.
  std::uint64_t counts[2] = {0, 0};  // nargout, nargin
  readPayload(counts, sizeof counts, left);
  if (!wire::isValidFunctionName(function) || counts[0] > wire::kMaxCallValues ||
      counts[1] > wire::kMaxCallValues) {
    skipRest(left);
    return sendFailure("invalid function call", TELLURIX_ID_INVALID_CALL);
  }
  octave_value_list arguments;
  for (std::uint64_t i = 0; i < counts[1]; ++i) {
    wire::Value received;
    octave_value argument;
    if (!readValue(left, received, error)) return sendFailure("malformed value: " + error);
    if (!fromWireValue(received, argument, error)) {
      // The rest of the frame is skipped here, so the next request starts at a frame header.
      skipRest(left);
      return sendFailure(error);
    }
    arguments.append(argument);
  }
  // Any bytes past the declared arguments are discarded before the call runs.
  skipRest(left);
  const int nargout = static_cast<int>(counts[0]);
  runAndReply(
      [&] {
        OctaveSession::Outcome outcome = _session.call(function, arguments, nargout);
        arguments = octave_value_list();  // the arguments' memory is not held through the reply
        return outcome;
      },
      [&](OctaveSession::Outcome &outcome, std::vector<wire::Value> &values) {
        resultsToWire(outcome, function, nargout, values);
      });
}

} // namespace tellurix

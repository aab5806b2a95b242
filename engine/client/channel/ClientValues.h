// Values as the client sends and receives them: mxArrays to and from the wire codec.
#ifndef TELLURIX_ENGINE_CLIENTVALUES_H
#define TELLURIX_ENGINE_CLIENTVALUES_H

#include "ClientChannel.h"
#include "Codec.h"
#include "MxArray.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tellurix {

// Appends each array's value to out; the encoding points into the arrays, which must
// outlive the send. False, with a message, for an array that cannot be sent.
bool encodeArrays(const mxArray *const *arrays, std::size_t count, wire::Encoding &out,
                  std::string &error);

// What a Reply says besides its values.
struct ReplyOutcome {
  std::uint32_t status{};
  std::string output;
  std::string error;
  std::string identifier;
};

// Reads a Reply frame: its outcome, then its values as new arrays the caller destroys.
// False when the channel failed (it is then closed). Values too large for this process's
// memory are skipped over and reported as a failed reply; the session goes on.
// Output frames before the Reply (what a running statement prints) go to onOutput as they
// come, and with the Reply's own output make up outcome.output. With borrowsData, numeric
// data that came through the shared region stays there (the arrays do not own it, and it is
// valid until the next request).
using OutputSink = void (*)(const char *text, std::size_t length, void *context);
bool receiveReply(ClientChannel &channel, ReplyOutcome &outcome, std::vector<mxArray *> &values,
                  OutputSink onOutput = nullptr, void *context = nullptr,
                  bool borrowsData = false);

} // namespace tellurix

#endif

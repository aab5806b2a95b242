// Values as the client sends and receives them (see ValueHeader in Protocol.h).
#ifndef TELLURIX_ENGINE_CLIENTVALUES_H
#define TELLURIX_ENGINE_CLIENTVALUES_H

#include "ClientChannel.h"
#include "MxArray.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tellurix {

// The PutVariable payload for array under name. The pieces point into array, name and
// storage, which must outlive the send. False for a class that cannot be sent.
struct PutPayload {
  std::uint64_t nameLength{};
  protocol::ValueHeader header{};
  std::vector<std::uint64_t> dims;
  std::string paddedClass;
  std::vector<iovec> pieces;
};
bool encodePut(const char *name, const mxArray &array, PutPayload &payload);

// Reads the encoded value that fills the rest of a Value reply into a new array. NULL when
// it cannot: a malformed value closes the channel; an array too large for this process's
// memory is skipped over and the session goes on.
mxArray *receiveValue(ClientChannel &channel, std::uint64_t left);

} // namespace tellurix

#endif

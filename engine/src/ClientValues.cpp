// The client's value encoding: an mxArray into a PutVariable payload, a Value reply into an
// mxArray. Every size is checked against what the frame holds before anything is allocated.
#include "ClientValues.h"

#include <cstring>

namespace tellurix {
namespace proto = protocol;

bool encodePut(const char *name, const mxArray &array, PutPayload &payload) {
  if (array.classId != mxDOUBLE_CLASS && array.classId != mxCHAR_CLASS) return false;
  payload.nameLength = std::strlen(name);
  const std::string &className = array.className;
  payload.header = proto::ValueHeader{static_cast<std::uint32_t>(array.classId),
                                      array.imag != nullptr ? 1u : 0u,
                                      static_cast<std::uint32_t>(array.dims.size()),
                                      static_cast<std::uint32_t>(className.size())};
  payload.dims.assign(array.dims.begin(), array.dims.end());
  payload.paddedClass = className;
  payload.paddedClass.resize(proto::paddedTo8(className.size()), '\0');
  const std::uint64_t count = elementCount(array);
  payload.pieces = {
      {&payload.nameLength, sizeof payload.nameLength},
      {const_cast<char *>(name), payload.nameLength},
      {&payload.header, sizeof payload.header},
      {payload.dims.data(), payload.dims.size() * sizeof(std::uint64_t)},
      {&payload.paddedClass[0], payload.paddedClass.size()},
  };
  if (array.classId == mxDOUBLE_CLASS) {
    payload.pieces.push_back({array.real, count * sizeof(double)});
    if (array.imag) payload.pieces.push_back({array.imag, count * sizeof(double)});
  } else {
    payload.pieces.push_back({array.chars, count});
  }
  return true;
}

mxArray *receiveValue(ClientChannel &channel, std::uint64_t left) {
  proto::ValueHeader value{};
  if (!channel.receive(&value, sizeof value, left)) return nullptr;
  const std::uint64_t dimsBytes = std::uint64_t(value.ndims) * sizeof(std::uint64_t);
  // Any length of class name is fine as long as the frame holds it: classes the client does
  // not convert still come back for the caller to name.
  if (value.ndims < 2 || value.ndims > proto::kMaxDims || dimsBytes > left ||
      proto::paddedTo8(value.classNameLength) > left - dimsBytes) {
    channel.close();
    return nullptr;
  }
  std::vector<std::uint64_t> dims(value.ndims);
  if (!channel.receive(dims.data(), dims.size() * sizeof(std::uint64_t), left)) return nullptr;
  std::string className(proto::paddedTo8(value.classNameLength), '\0');
  if (!channel.receive(&className[0], className.size(), left)) return nullptr;
  className.resize(value.classNameLength);
  std::uint64_t count = 0, bytes = 0;
  if (!proto::elementCount(dims.data(), value.ndims, count) ||
      !proto::dataBytes(value.classId, value.isComplex != 0, count, bytes) || bytes != left) {
    channel.close();  // a block that does not match its shape: never read past it
    return nullptr;
  }
  const mxClassID classId = static_cast<mxClassID>(value.classId);
  std::vector<mwSize> shape(dims.begin(), dims.end());
  mxArray *array = createUninitialisedArray(classId, className, shape, value.isComplex != 0);
  if (!array) {
    channel.finishReply(left);  // out of memory here: the session itself is fine
    return nullptr;
  }
  bool ok = true;
  if (classId == mxDOUBLE_CLASS) {
    ok = channel.receive(array->real, count * sizeof(double), left);
    if (ok && array->imag) ok = channel.receive(array->imag, count * sizeof(double), left);
  } else if (classId == mxCHAR_CLASS) {
    ok = channel.receive(array->chars, count, left);
  }
  if (!ok) {
    mxDestroyArray(array);
    return nullptr;
  }
  return array;
}

} // namespace tellurix

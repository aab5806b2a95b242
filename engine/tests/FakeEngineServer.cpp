// A fake engine server that speaks the engine protocol wrongly in one chosen way, for the
// tests of what a client does with a server that breaks it.
//
// Run as a session's start command: `fake-engine-server BEHAVIOUR`. It greets like a real
// server, then answers every request as BEHAVIOUR says; requests it is not told to break get
// a well-formed answer, so a session that survives can be seen to work.
#include "Codec.h"
#include "Protocol.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace proto = tellurix::protocol;
namespace wire = tellurix::wire;
using Bytes = std::string;

template <typename T> Bytes bytesOf(T value) {
  return Bytes(reinterpret_cast<const char *>(&value), sizeof value);
}

Bytes padded(Bytes data) { return data + Bytes(wire::paddedTo8(data.size()) - data.size(), '\0'); }

Bytes text(const Bytes &data) { return bytesOf<std::uint64_t>(data.size()) + padded(data); }

Bytes frame(proto::MessageType type, const Bytes &payload, std::uint64_t length) {
  return bytesOf(proto::FrameHeader{proto::kMagic, static_cast<std::uint32_t>(type), length}) +
         payload;
}
Bytes frame(proto::MessageType type, const Bytes &payload) {
  return frame(type, payload, payload.size());
}

void send(const Bytes &data) {
  if (!proto::writeAll(1, data.data(), data.size())) std::exit(0);
}

[[noreturn]] void stall() {
  for (;;) ::pause();
}

// A Reply that went well: output, no error, no identifier, then the encoded values.
Bytes reply(const Bytes &output = "", const Bytes &values = "", std::uint64_t count = 0) {
  return frame(proto::MessageType::Reply,
               bytesOf(proto::ReplyHead{proto::kOk, 0}) + text(output) + text("") + text("") +
                   bytesOf(count) + values);
}

// One value node as the codec lays it out, with any of its header fields forged.
struct Node {
  wire::ClassId classId{wire::ClassId::Double};
  Bytes className;
  std::vector<std::uint64_t> dims{1, 1};
  Bytes data;
  std::optional<std::uint32_t> classNameLength;  // as long as className unless forged
  std::optional<std::uint32_t> ndims;            // as many as dims unless forged

  Bytes bytes() const {
    Bytes out = bytesOf(wire::NodeHeader{
        static_cast<std::uint32_t>(classId), 0,
        ndims.value_or(static_cast<std::uint32_t>(dims.size())),
        classNameLength.value_or(static_cast<std::uint32_t>(className.size()))});
    for (std::uint64_t d : dims) out += bytesOf(d);
    return out + padded(className) + data;
  }
};

Bytes valueReply(const Node &node) { return reply("", node.bytes(), 1); }

// ---- what the server does, by behaviour and request ---------------------------------------

using Action = std::function<void()>;

const std::map<std::string, Action> kOnEval = {
    // Claims 2^63 bytes of reply and 2^62 of output, sends a little, then ends.
    {"forged output length",
     [] {
       send(frame(proto::MessageType::Reply,
                  bytesOf(proto::ReplyHead{proto::kOk, 0}) + bytesOf(std::uint64_t(1) << 62) +
                      Bytes(100, 'x'),
                  std::uint64_t(1) << 63));
       std::exit(0);
     }},
    // Claims 6 GiB of output, sends 1 MiB of it, then ends.
    {"forged six GiB output",
     [] {
       const std::uint64_t claimed = std::uint64_t(6) << 30;
       send(frame(proto::MessageType::Reply,
                  bytesOf(proto::ReplyHead{proto::kOk, 0}) + bytesOf(claimed), claimed + 64));
       send(Bytes(std::size_t(1) << 20, 'y'));
       std::exit(0);
     }},
    // An output that fits, then an error length past the end of the frame.
    {"forged error length",
     [] {
       send(frame(proto::MessageType::Reply, bytesOf(proto::ReplyHead{proto::kOk, 0}) +
                                                 text("ok") + bytesOf(std::uint64_t(1) << 40)));
     }},
    {"garbage reply", [] { send(Bytes(64, '\x17')); }},
    {"wrong reply type",
     [] {
       send(frame(static_cast<proto::MessageType>(
                      static_cast<std::uint32_t>(proto::MessageType::Output) + 1),
                  bytesOf(proto::ReplyHead{proto::kOk, 0})));
     }},
    {"half header then stall",
     [] {
       send(frame(proto::MessageType::Reply, "").substr(0, 8));
       stall();
     }},
    // A statement stuck where interrupts are never looked at: it reads nothing, answers never.
    {"ignores interrupts", [] { stall(); }},
};

Node nodeOf(wire::ClassId id, Bytes className = "") {
  Node node;
  node.classId = id;
  node.className = std::move(className);
  return node;
}

const std::map<std::string, std::function<Node()>> kOnGet = {
    {"class name of 300 characters", [] { return nodeOf(wire::ClassId::Unknown, Bytes(300, 'k')); }},
    {"class name length past the frame",
     [] {
       Node node = nodeOf(wire::ClassId::Unknown, "x");
       node.classNameLength = 0xFFFFFFFFu;
       return node;
     }},
    {"element count that overflows",
     [] {
       Node node = nodeOf(wire::ClassId::Double);
       node.dims = {std::uint64_t(1) << 40, std::uint64_t(1) << 40};
       return node;
     }},
    {"data shorter than the shape",
     [] {
       Node node = nodeOf(wire::ClassId::Double);
       node.dims = {1000, 1000};
       node.data = Bytes(64, '\0');
       return node;
     }},
    {"dimension count of a million",
     [] {
       Node node = nodeOf(wire::ClassId::Double);
       node.dims = {};
       node.ndims = 1000000;
       return node;
     }},
};

Bytes readExact(std::uint64_t size) {
  Bytes data(static_cast<std::size_t>(size), '\0');
  if (size > 0 && !proto::readExact(0, &data[0], data.size())) std::exit(0);
  return data;
}

void serve(const std::string &behaviour) {
  if (behaviour == "never greets") stall();
  send(frame(proto::MessageType::Hello,
             bytesOf(proto::HelloPayload{proto::kVersion, static_cast<std::uint32_t>(::getpid())})));
  for (;;) {
    proto::FrameHeader header{};
    if (!proto::readExact(0, &header, sizeof header)) return;
    readExact(header.length);
    switch (static_cast<proto::MessageType>(header.type)) {
    case proto::MessageType::Quit: return;
    case proto::MessageType::Eval: {
      const auto found = kOnEval.find(behaviour);
      if (found != kOnEval.end()) found->second();
      else send(reply("fine\n"));
      break;
    }
    case proto::MessageType::GetVariable: {
      const auto found = kOnGet.find(behaviour);
      Node seven = nodeOf(wire::ClassId::Double);
      seven.data = bytesOf(7.0);
      send(valueReply(found != kOnGet.end() ? found->second() : seven));
      break;
    }
    case proto::MessageType::PutVariable:
      readExact(sizeof header);  // PutCommit or PutAbort
      send(reply());
      break;
    case proto::MessageType::Call: send(reply()); break;
    default: break;  // Interrupt, and what no client sends: no reply
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake-engine-server BEHAVIOUR\n");
    return 2;
  }
  serve(argv[1]);
  return 0;
}

// The client's side of the value codec: mxArrays out, Reply frames in. Every size is checked
// against what the frame holds before anything is allocated.
#include "ClientValues.h"

namespace tellurix {
namespace proto = protocol;

namespace {

// The decoder reads the channel; the frame's remaining length is the decoder's to count.
class ChannelSource : public wire::Source {
public:
  ChannelSource(ClientChannel &channel, bool borrows) : _channel(channel), _borrows(borrows) {}
  // available is set to size on every call, so the channel's check against what remains always
  // passes here; the decoder keeps its own count of the frame's remaining length and bounds each
  // read with it.
  bool read(void *buffer, std::size_t size) override {
    std::uint64_t available = size;
    return _channel.receive(buffer, size, available);
  }
  // Only a borrowing source asks the channel for bytes lying in the shared region; otherwise it
  // answers nullptr, the same as when the payload is not there.
  const void *lend(std::size_t size) override {
    return _borrows ? _channel.lend(size) : nullptr;
  }

private:
  ClientChannel &_channel;
  bool _borrows;
};

// A text as the codec lays it out: u64 length, bytes, padding to 8 bytes.
bool receivePaddedText(ClientChannel &channel, std::string &text, std::uint64_t &left) {
  if (!channel.receiveText(text, left)) return false;
  char padding[8];
  // Reads and drops the bytes up to the next multiple of 8: a 5-byte text is followed by 3 padding
  // bytes and an 8-byte text by none, so padding never needs more than 7.
  return channel.receive(padding, wire::paddedTo8(text.size()) - text.size(), left);
}

// Destroys every array received so far and empties the list, so the caller is never handed a
// partial set of values.
void destroyAll(std::vector<mxArray *> &values) {
  for (mxArray *array : values) mxDestroyArray(array);
  values.clear();
}

} // namespace

bool encodeArrays(const mxArray *const *arrays, std::size_t count, wire::Encoding &out,
                  std::string &error) {
  // Stops at the first null or unsendable array, with the error set; the values of the arrays
  // before it stay appended to out.
  for (std::size_t i = 0; i < count; ++i) {
    wire::Value value;
    if (!arrays[i]) {
      error = "no array";
      return false;
    }
    if (!valueOfArray(*arrays[i], value, error) || !wire::encode(value, out, error)) return false;
  }
  return true;
}

bool receiveReply(ClientChannel &channel, ReplyOutcome &outcome, std::vector<mxArray *> &values,
                  OutputSink onOutput, void *context, bool borrowsData) {
  proto::FrameHeader header{};
  std::string streamed, piece;
  // Output frames may come ahead of the Reply. Each one is read whole as text and kept. A frame of
  // any other type leaves the channel out of step, so the channel is closed.
  for (;;) {
    if (!channel.receiveAny(header)) return false;
    if (header.type == static_cast<std::uint32_t>(proto::MessageType::Reply)) break;
    if (header.type != static_cast<std::uint32_t>(proto::MessageType::Output) ||
        !channel.receiveBytes(piece, header.length)) {
      channel.close();
      return false;
    }
    streamed += piece;
    if (onOutput && !piece.empty()) onOutput(piece.data(), piece.size(), context);
  }
  // left counts the Reply payload still unread. Every later read subtracts from it, so no read
  // runs past the frame.
  std::uint64_t left = header.length;
  proto::ReplyHead head{};
  std::uint64_t count = 0;
  // The head, three padded texts and a u64 value count always come first, in this order.
  if (!channel.receive(&head, sizeof head, left) ||
      !receivePaddedText(channel, outcome.output, left) ||
      !receivePaddedText(channel, outcome.error, left) ||
      !receivePaddedText(channel, outcome.identifier, left) ||
      !channel.receive(&count, sizeof count, left))
    return false;
  outcome.status = head.status;
  if (onOutput && !outcome.output.empty())
    onOutput(outcome.output.data(), outcome.output.size(), context);
  // The streamed pieces went to onOutput before the Reply's own output and are put ahead of it
  // here, so outcome.output keeps the order in which the text was printed.
  if (!streamed.empty()) outcome.output.insert(0, streamed);
  // A count past the limit is refused before any array is allocated.
  if (count > wire::kMaxCallValues) {
    channel.close();
    return false;
  }
  ChannelSource source(channel, borrowsData);
  for (std::uint64_t i = 0; i < count; ++i) {
    wire::Value value;
    std::string error;
    const wire::DecodeStatus decoded = wire::decode(source, left, blockAllocator(), value, error);
    if (decoded != wire::DecodeStatus::Ok) {
      destroyAll(values);
      // Running out of memory on a channel that is still alive only fails this reply, and
      // finishReply skips the rest of the frame. Any other decode failure closes the channel.
      if (!channel.alive() || decoded != wire::DecodeStatus::OutOfMemory) {
        channel.close();  // not our protocol: never read past the frame
        return false;
      }
      outcome.status = proto::kFailed;
      outcome.error = error;
      break;
    }
    mxArray *array = arrayFromValue(value);
    if (!array) {
      destroyAll(values);
      outcome.status = proto::kFailed;
      outcome.error = "out of memory";
      break;
    }
    values.push_back(array);
  }
  // Any status other than OK, whether sent by the server or set above, leaves the caller with no
  // values.
  if (outcome.status != proto::kOk) destroyAll(values);
  // Skips whatever is left of the frame, such as values that were not decoded after a failure, so
  // the next header is read in step.
  return channel.finishReply(left);
}

} // namespace tellurix

/*
 * Carries calls between two processes over one stream socket. A caller's request goes out as a
 * numbered frame, and request() then loops over receive(), serving whatever the other side asks
 * meanwhile, until the answer with its own number turns up. On the serving side step() and run()
 * feed frames to serve(), which finds the lent object, calls it and sends the answer. Objects
 * cross as ids: lend() adds a count when one is sent, and a Release frame takes one back. Once
 * broken_ is set nothing more is sent or received.
 */
#include "platform/automation/channel.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace ql::automation {

namespace {

// Checked in receive() before the payload is allocated, so a garbled length cannot ask for up to 4
// GB.
constexpr uint32_t MaxFrame = 256u << 20;
constexpr int PollMs = 20;

// Built at first use, so a pump can be set even from another file's static initializer. All
// channels of the process share it; it is empty until set, and receive() tests for that.
std::function<void()>& waitPump() {
  static std::function<void()> pump;
  return pump;
}

// Writes the raw bytes in host order, so the width of T is part of the format. The casts at the
// calls matter: uint32_t(s.size()) puts 4 bytes where a plain size_t could put 8, and Reader::get
// must read the same type.
template <class T>
void put(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void putText(std::string& out, std::string_view s) {
  put(out, uint32_t(s.size()));
  out += s;
}

// A stream may hand over fewer bytes than asked, hence the loop. End of stream counts as failure;
// n = 0 succeeds without reading, which a frame with an empty payload relies on.
bool readAll(int fd, char* p, std::size_t n) {
  while (n) {
    ssize_t k = ::read(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= std::size_t(k);
  }
  return true;
}

bool writeAll(int fd, const char* p, std::size_t n) {
  while (n) {
    // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE and by default end this
    // process; here it is an ordinary failure.
    ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= std::size_t(k);
  }
  return true;
}

// Waits for a started server to end after its socket closed; one that
// does not end soon is killed.
void reap(pid_t child) {
  using namespace std::chrono;
  const auto until = steady_clock::now() + seconds(3);
  while (steady_clock::now() < until) {
    pid_t r = ::waitpid(child, nullptr, WNOHANG);
    // An error other than an interruption means there is no such child left to wait for.
    if (r == child || (r < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(milliseconds(5));
  }
  ::kill(child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void setWaitPump(std::function<void()> pump) { waitPump() = std::move(pump); }

// Takes values off a payload in the order put() and putText() laid them down. It holds only a
// view, so the payload must outlive it.
class Channel::Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  template <class T>
  bool get(T& v) {
    // at_ never passes the end, so the subtraction cannot wrap, while at_ plus a large size might.
    if (data_.size() - at_ < sizeof v) return false;
    std::memcpy(&v, data_.data() + at_, sizeof v);
    at_ += sizeof v;
    return true;
  }
  bool text(std::string& s) {
    uint32_t n = 0;
    if (!get(n) || data_.size() - at_ < n) return false;
    s.assign(data_.substr(at_, n));
    at_ += n;
    return true;
  }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
};

Channel::Channel(int fd, pid_t child) : fd_(fd), child_(child) {}

Channel::~Channel() {
  lent_.clear();
  ::close(fd_);
  // The close above is what tells a server to end, so it must come before this wait; otherwise
  // reap() could use up its three seconds and kill the server.
  if (child_ > 0) reap(child_);
}

bool Channel::send(Frame kind, const std::string& payload) {
  if (broken_) return false;
  std::string frame;
  // The length counts the kind byte but not itself: a payload of 10 bytes gives length 11 and 15
  // bytes on the wire.
  put(frame, uint32_t(payload.size() + 1));
  put(frame, uint8_t(kind));
  frame += payload;
  // Part of the frame may already be out, and the other side could not find the next frame start,
  // so a failed write ends the channel for good.
  if (!writeAll(fd_, frame.data(), frame.size())) broken_ = true;
  return !broken_;
}

// One frame, if one comes within a poll; a waiting side runs the pump when
// none does (and returns, so that the caller can look for an answer the
// pump's own calls may have put aside).
bool Channel::receive(Incoming& frame, bool wait) {
  if (broken_) return false;
  pollfd p{fd_, POLLIN, 0};
  const int r = ::poll(&p, 1, wait ? PollMs : 0);
  if (r < 0 && errno != EINTR) broken_ = true;
  if (r <= 0) {
    if (r == 0 && wait && waitPump()) waitPump()();
    return false;
  }
  uint32_t length = 0;
  uint8_t kind = 0;
  // Poll also reports a closed socket, which then fails here. Length 0 is refused because the kind
  // byte is counted, and length - 1 below would wrap.
  if (!readAll(fd_, reinterpret_cast<char*>(&length), sizeof length) || length == 0 || length > MaxFrame ||
      !readAll(fd_, reinterpret_cast<char*>(&kind), 1)) {
    broken_ = true;
    return false;
  }
  frame.kind = Frame(kind);
  frame.payload.resize(length - 1);
  if (!readAll(fd_, frame.payload.data(), frame.payload.size())) {
    broken_ = true;
    return false;
  }
  return true;
}

// Sends a request and waits for its answer, serving the requests of the
// other side meanwhile. Answers carry the number of their request: one that
// comes for an outer request (begun before the pump started this one)
// waits until that request looks for it.
bool Channel::request(Frame kind, const std::string& payload, Variant& result, CallFailure& failure) {
  // The pump or a served call may drop the last outside reference to this channel.
  auto keep = shared_from_this();
  const uint32_t seq = nextSeq_++;
  std::string numbered;
  put(numbered, seq);
  if (!send(kind, numbered + payload)) return failWith(failure, Fail::ServerGone);
  Incoming frame;
  for (;;) {
    // Say request 5 waits and a served call starts request 6. If the answer to 5 comes first, the
    // loop of 6 stores it in answers_, and 5 finds it here instead of polling for a frame already
    // taken.
    if (auto early = answers_.find(seq); early != answers_.end()) {
      frame = std::move(early->second);
      answers_.erase(early);
    } else if (!receive(frame, true)) {
      if (broken_) break;
      continue;
    } else if (frame.kind != Frame::Return && frame.kind != Frame::Error) {
      serve(frame);
      continue;
    }
    Reader in(frame.payload);
    uint32_t answered = 0;
    if (!in.get(answered)) break;
    if (answered != seq) {
      answers_[answered] = std::move(frame);
      continue;
    }
    if (frame.kind == Frame::Return) {
      if (getVariant(in, result)) return true;
      break;
    }
    int32_t number = 0;
    std::string text;
    if (!in.get(number) || !in.text(text)) break;
    // The call failed but the stream is intact, so the channel stays usable; the breaks all lead
    // to the lines below, which end it.
    return failWith(failure, number, text);
  }
  broken_ = true;
  return failWith(failure, Fail::ServerGone);
}

bool Channel::create(std::string_view clsid, ObjectRef& object, CallFailure& failure) {
  std::string payload;
  putText(payload, clsid);
  Variant v;
  if (!request(Frame::Create, payload, v, failure)) return false;
  if (v.type != VarType::Object || !v.object) return failWith(failure, Fail::ClassUnknown);
  object = v.object;
  return true;
}

bool Channel::call(uint32_t id, std::string_view member, int32_t kind, std::span<Variant> args, Variant& result,
                   CallFailure& failure) {
  std::string payload;
  put(payload, id);
  putText(payload, member);
  put(payload, kind);
  put(payload, uint32_t(args.size()));
  for (const Variant& a : args) putVariant(payload, a);
  return request(Frame::Call, payload, result, failure);
}

std::vector<MemberInfo> Channel::list(uint32_t id) {
  std::string payload;
  put(payload, id);
  Variant v;
  CallFailure ignored;
  return request(Frame::List, payload, v, ignored) ? membersFromVariant(v) : std::vector<MemberInfo>{};
}

// Sent without a number and never answered, so a Proxy's destructor does not wait.
void Channel::release(uint32_t id) {
  std::string payload;
  put(payload, id);
  send(Frame::Release, payload);
}

// The same object keeps one id while lent; its address is a sound key because lent_ keeps it
// alive. Sent twice it has count 2 and needs two releases.
uint32_t Channel::lend(const ObjectRef& object) {
  auto [at, made] = lentIds_.try_emplace(object.get(), nextId_);
  if (made) lent_[nextId_++].object = object;
  ++lent_[at->second].count;
  return at->second;
}

void Channel::putVariant(std::string& out, const Variant& v) {
  put(out, v.type);
  if (v.isArray()) {
    put(out, uint32_t(v.items.size()));
    for (const Variant& item : v.items) putVariant(out, item);
    return;
  }
  switch (v.type) {
    case VarType::R4:
    case VarType::R8:
    case VarType::Date: put(out, v.d); break;
    case VarType::String: putText(out, v.s); break;
    case VarType::Object: {
      auto proxy = std::dynamic_pointer_cast<Proxy>(v.object);
      const bool yours = proxy && proxy->channel() == this;
      // Owner 0 is an object lent by the sender, 1 one that belongs to the receiver, 2 none.
      // Sending a proxy of this channel back as 1 gives the other side its real object, not a
      // proxy of a proxy, and adds no count.
      put(out, uint8_t(!v.object ? 2 : yours ? 1 : 0));
      put(out, !v.object ? 0u : yours ? proxy->id() : lend(v.object));
      break;
    }
    default: put(out, v.i);
  }
}

bool Channel::getVariant(Reader& in, Variant& v) {
  v = Variant();
  if (!in.get(v.type)) return false;
  if (v.isArray()) {
    uint32_t n = 0;
    if (!in.get(n)) return false;
    for (uint32_t k = 0; k < n; ++k)
      if (!getVariant(in, v.items.emplace_back())) return false;
    return true;
  }
  switch (v.type) {
    case VarType::R4:
    case VarType::R8:
    case VarType::Date: return in.get(v.d);
    case VarType::String: return in.text(v.s);
    case VarType::Object: {
      uint8_t owner = 0;
      uint32_t id = 0;
      if (!in.get(owner) || !in.get(id)) return false;
      // Each arrival makes its own Proxy, whose release matches the one count lend() added for it.
      if (owner == 0) v.object = std::make_shared<Proxy>(shared_from_this(), id);
      if (owner == 1 && lent_.count(id)) v.object = lent_[id].object;
      return true;
    }
    default: return in.get(v.i);
  }
}

void Channel::answer(uint32_t seq, bool done, const Variant& result, const CallFailure& failure) {
  std::string payload;
  put(payload, seq);
  if (done) {
    putVariant(payload, result);
    send(Frame::Return, payload);
    return;
  }
  put(payload, failure.number);
  putText(payload, failure.description);
  send(Frame::Error, payload);
}

void Channel::serve(const Incoming& frame) {
  Reader in(frame.payload);
  Variant result;
  CallFailure failure;
  bool done = false;
  uint32_t id = 0, seq = 0;
  if (frame.kind != Frame::Release && !in.get(seq)) {
    broken_ = true;
    return;
  }
  switch (frame.kind) {
    case Frame::Create: {
      std::string clsid;
      ObjectRef object = in.text(clsid) && factory_ ? factory_(clsid) : nullptr;
      done = object ? true : failWith(failure, Fail::ClassUnknown);
      if (object) result = Variant::ofObject(object);
      // Until a create has succeeded, an empty lent_ does not mean the end; otherwise a new server
      // would stop before its first object.
      servedCreate_ = servedCreate_ || done;
      break;
    }
    case Frame::Call: {
      std::string member;
      int32_t kind = 0;
      uint32_t count = 0;
      std::vector<Variant> args;
      bool whole = in.get(id) && in.text(member) && in.get(kind) && in.get(count);
      for (uint32_t k = 0; whole && k < count; ++k) whole = getVariant(in, args.emplace_back());
      auto at = lent_.find(id);
      if (!whole || at == lent_.end()) {
        failWith(failure, Fail::ServerGone);
        break;
      }
      // The call may serve a nested Release that erases this entry, so the object is held here and
      // the iterator is not used afterwards.
      ObjectRef object = at->second.object;
      done = object->invoke(member, kind, args, result, failure);
      break;
    }
    case Frame::List: {
      auto at = in.get(id) ? lent_.find(id) : lent_.end();
      if (at == lent_.end()) {
        failWith(failure, Fail::ServerGone);
        break;
      }
      ObjectRef object = at->second.object;
      result = membersToVariant(object->members());
      done = true;
      break;
    }
    case Frame::Release: {
      auto at = in.get(id) ? lent_.find(id) : lent_.end();
      if (at != lent_.end() && --at->second.count == 0) {
        // Moved out so that the object dies only after both maps have dropped it, since its
        // destructor may run code that comes back to this channel.
        ObjectRef last = std::move(at->second.object);
        lentIds_.erase(last.get());
        lent_.erase(at);
      }
      return;
    }
    default: broken_ = true; return;
  }
  answer(seq, done, result, failure);
}

bool Channel::step() {
  // Declared before gone, hence destroyed after it: proxies released with gone still find their
  // channel.
  auto keep = shared_from_this();
  Incoming frame;
  while (!ended() && receive(frame, false)) serve(frame);
  if (ended()) {
    auto gone = std::move(lent_);  // may hold proxies of this channel
    lentIds_.clear();
    return false;
  }
  return true;
}

void Channel::run() {
  auto keep = shared_from_this();
  Incoming frame;
  while (!ended())
    if (receive(frame, true)) serve(frame);
  auto gone = std::move(lent_);
  lentIds_.clear();
}

}  // namespace ql::automation

// Out-of-process objects: the two ends of a socket speak frames of a 32-bit
// length, a kind and a payload (requests and their answers numbered). Objects travel both ways as (owner, id): a
// side lends its own objects under ids it counts, and the other side holds
// each one through a proxy whose end sends a release. Calls are synchronous;
// while one side waits for its return it serves the calls that come back
// (a server calling into an object the client lent it), polling the socket
// and running the wait pump between polls.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/automation/variant.h"

namespace ql::automation {

// What runs between polls while a side waits (the Host's message pump).
void setWaitPump(std::function<void()> pump);

enum class Frame : uint8_t { Create = 1, Call, List, Release, Return, Error };

class Channel : public std::enable_shared_from_this<Channel> {
 public:
  // A class factory of a server: the object of a class id, or none.
  using Factory = std::function<ObjectRef(std::string_view clsid)>;

  // `fd` is this end of the socket; `child` the server process a client
  // started (reaped when the channel ends).
  explicit Channel(int fd, pid_t child = -1);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Client: asks the server for a new object of the class.
  bool create(std::string_view clsid, ObjectRef& object, CallFailure& failure);
  bool call(uint32_t id, std::string_view member, int32_t kind, std::span<Variant> args, Variant& result,
            CallFailure& failure);
  std::vector<MemberInfo> list(uint32_t id);
  void release(uint32_t id);

  // Server: serves the frames that are waiting; false once it has ended
  // (its last object released, or the socket closed).
  void serveWith(Factory factory) { factory_ = std::move(factory); }
  bool step();
  // Serves until the end.
  void run();
  int fd() const { return fd_; }

 private:
  struct Lent {
    ObjectRef object;
    uint32_t count = 0;
  };
  struct Incoming {
    Frame kind{};
    std::string payload;
  };
  class Reader;

  bool send(Frame kind, const std::string& payload);
  bool receive(Incoming& frame, bool wait);
  bool request(Frame kind, const std::string& payload, Variant& result, CallFailure& failure);
  void serve(const Incoming& frame);
  void answer(uint32_t seq, bool done, const Variant& result, const CallFailure& failure);
  void putVariant(std::string& out, const Variant& v);
  bool getVariant(Reader& in, Variant& v);
  uint32_t lend(const ObjectRef& object);
  bool ended() const { return broken_ || (servedCreate_ && lent_.empty()); }

  int fd_;
  pid_t child_;
  bool broken_ = false;
  bool servedCreate_ = false;
  Factory factory_;
  std::map<uint32_t, Lent> lent_;
  std::map<const Dispatch*, uint32_t> lentIds_;
  uint32_t nextId_ = 1;
  uint32_t nextSeq_ = 1;
  std::map<uint32_t, Incoming> answers_;  // answers that came before their request looked
};

// An object of the other side.
class Proxy : public Dispatch {
 public:
  Proxy(std::shared_ptr<Channel> channel, uint32_t id) : channel_(std::move(channel)), id_(id) {}
  ~Proxy() override { channel_->release(id_); }
  bool invoke(std::string_view member, int32_t kind, std::span<Variant> args, Variant& result,
              CallFailure& failure) override {
    auto keep = channel_;
    return keep->call(id_, member, kind, args, result, failure);
  }
  std::vector<MemberInfo> members() override { return channel_->list(id_); }
  const Channel* channel() const { return channel_.get(); }
  uint32_t id() const { return id_; }

 private:
  std::shared_ptr<Channel> channel_;
  uint32_t id_;
};

}  // namespace ql::automation

/*
 * A scripted serial peer on a virtual clock. Each byte written is matched against the front
 * exchange's expected bytes; once all of them have arrived, its reply and any later bytes are
 * queued by due time and the exchange is dropped. Reads first move due bytes into the received
 * buffer, and WaitInput advances the clock to the next due byte or to the deadline.
 */
#include "link/scripted_port.h"

#include <cstdio>
#include <iterator>

namespace plclink {

ScriptedPort& ScriptedPort::Then(std::vector<std::uint8_t> expect, std::vector<std::uint8_t> reply, Micros delay) {
  script_.push_back({std::move(expect), std::move(reply), delay, {}});
  return *this;
}

ScriptedPort& ScriptedPort::Also(std::vector<std::uint8_t> bytes, Micros delay) {
  // On an empty script the bytes are dropped.
  if (!script_.empty()) script_.back().later.emplace_back(delay, std::move(bytes));
  return *this;
}

void ScriptedPort::Queue(std::uint8_t byte, Micros at) {
  auto pos = pending_.end();
  while (pos != pending_.begin() && std::prev(pos)->at > at) --pos;
  pending_.insert(pos, Pending{at, byte});
}

void ScriptedPort::Inject(const std::vector<std::uint8_t>& bytes, Micros delay) {
  for (auto b : bytes) Queue(b, now_ + delay);
}

bool ScriptedPort::Open(const std::string& device, std::string* error) {
  // Counted even when the open fails.
  ++openCount;
  if (failOpen) {
    if (error) *error = "no such device " + device;
    return false;
  }
  open_ = true;
  return true;
}

void ScriptedPort::Close() {
  open_ = false;
  // Closing drops received bytes and the hang-up, but bytes still pending arrive later.
  hangUp = false;
  received_.clear();
}

void ScriptedPort::Write(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t b = bytes[i];
    written.push_back(b);
    if (script_.empty()) {
      char text[64];
      std::snprintf(text, sizeof text, "unexpected byte %02X after the script ended", b);
      errors.push_back(text);
      continue;
    }
    Exchange& ex = script_.front();
    std::size_t pos = matched_.size();
    // A wrong byte is kept in `written` and logged, and matched_ is left as it was, so the
    // exchange still waits for the same byte.
    if (pos >= ex.expect.size() || ex.expect[pos] != b) {
      char text[96];
      std::snprintf(text, sizeof text, "byte %zu of an exchange: sent %02X, expected %02X", pos, b,
                    pos < ex.expect.size() ? ex.expect[pos] : 0);
      errors.push_back(text);
      continue;
    }
    matched_.push_back(b);
    if (matched_.size() == ex.expect.size()) {
      Micros at = now_ + ex.delay;
      for (auto r : ex.reply) Queue(r, at);
      for (const auto& [delay, bytes] : ex.later)
        for (auto r : bytes) Queue(r, now_ + delay);
      matched_.clear();
      script_.pop_front();
    }
  }
}

void ScriptedPort::Deliver() {
  while (!pending_.empty() && pending_.front().at <= now_) {
    received_.push_back(pending_.front().byte);
    pending_.pop_front();
  }
}

std::size_t ScriptedPort::Available() {
  Deliver();
  return received_.size();
}

std::vector<std::uint8_t> ScriptedPort::TakeAll() {
  Deliver();
  std::vector<std::uint8_t> out;
  out.swap(received_);
  return out;
}

void ScriptedPort::DiscardInput() {
  Deliver();
  received_.clear();
}

void ScriptedPort::WaitInput(Micros deadline, std::size_t) {
  Micros next = deadline;
  if (!pending_.empty() && pending_.front().at < next) next = pending_.front().at;
  // The clock never goes back, and the byte count asked for is not used.
  if (next > now_) now_ = next;
}

}  // namespace plclink

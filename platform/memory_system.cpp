#include "platform/memory_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace platform {

bool MemoryLine::Send(const std::string& bytes) {
  if (!state_->carrier) return false;
  state_->output += bytes;
  return true;
}

bool MemoryLine::CharWaiting() { return !state_->input.empty(); }

int MemoryLine::ReadChar() {
  if (state_->input.empty()) return -1;
  int ch = state_->input.front();
  state_->input.pop_front();
  return ch;
}

void MemoryLine::PurgeInput() { state_->input.clear(); }

bool MemoryLine::Carrier() { return state_->carrier; }

void MemoryLine::Close(bool) { ++state_->closes; }

MemorySystem::MemorySystem() : line_(std::make_shared<MemoryLineState>()) {
  SetClock(1993, 6, 11, 13, 0, 0);
}

void MemorySystem::SetClock(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  nowMs_ = static_cast<int64_t>(timegm(&tm)) * 1000;
  startMs_ = nowMs_;
}

void MemorySystem::Advance(double seconds) {
  MoveTo(nowMs_ + static_cast<int64_t>(std::llround(seconds * 1000.0)));
}

void MemorySystem::CallerSends(const std::string& bytes, double afterSeconds) {
  events_.emplace(nowMs_ + static_cast<int64_t>(std::llround(afterSeconds * 1000.0)),
                  Event{Event::kCaller, bytes});
  Deliver();
}

void MemorySystem::LocalKey(const std::string& key, double afterSeconds) {
  events_.emplace(nowMs_ + static_cast<int64_t>(std::llround(afterSeconds * 1000.0)),
                  Event{Event::kKey, key});
  Deliver();
}

void MemorySystem::HangUp(double afterSeconds) {
  events_.emplace(nowMs_ + static_cast<int64_t>(std::llround(afterSeconds * 1000.0)),
                  Event{Event::kHangUp, ""});
  Deliver();
}

void MemorySystem::Deliver() {
  while (!events_.empty() && events_.begin()->first <= nowMs_) {
    Event event = events_.begin()->second;
    events_.erase(events_.begin());
    switch (event.kind) {
      case Event::kCaller:
        for (unsigned char c : event.bytes) line_->input.push_back(c);
        break;
      case Event::kKey:
        keys_.push_back(event.bytes);
        break;
      case Event::kHangUp:
        line_->carrier = false;
        break;
    }
  }
}

void MemorySystem::MoveTo(int64_t ms) {
  if (ms > nowMs_) nowMs_ = ms;
  if (Elapsed() > limitSeconds_) throw TimelineExhausted{};
  Deliver();
}

int64_t MemorySystem::NextEventMs() const {
  return events_.empty() ? INT64_MAX : events_.begin()->first;
}

std::string MemorySystem::TimeOfDay() {
  Deliver();
  std::time_t t = static_cast<std::time_t>(nowMs_ / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string MemorySystem::Date() {
  std::time_t t = static_cast<std::time_t>(nowMs_ / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
  return text;
}

uint32_t MemorySystem::Ticks() {
  return static_cast<uint32_t>(static_cast<double>(nowMs_ - startMs_) / 1000.0 * kTicksPerSecond);
}

void MemorySystem::SleepTicks(int ticks, bool keyEnds) {
  int64_t until = nowMs_ + static_cast<int64_t>(std::llround(ticks * 1000.0 / kTicksPerSecond));
  while (nowMs_ < until) {
    if (keyEnds && !keys_.empty()) return;
    MoveTo(std::min(until, std::max(NextEventMs(), nowMs_ + 1)));
  }
}

void MemorySystem::WaitForInput(platform::Line* line, bool watchKeyboard, int maxTicks,
                                int seconds) {
  ++waits_;
  Deliver();
  if (watchKeyboard && !keys_.empty()) return;
  if (line != nullptr && (line->CharWaiting() || !line->Carrier())) return;
  int64_t until = (nowMs_ / 1000 + std::max(seconds, 1)) * 1000;
  if (maxTicks >= 0) {
    // The first millisecond at which Ticks() has moved on by maxTicks.
    const uint32_t target = Ticks() + static_cast<uint32_t>(maxTicks);
    const int64_t at =
        startMs_ + static_cast<int64_t>(std::ceil(target * 1000.0 / kTicksPerSecond));
    until = std::min(until, std::max(at, nowMs_ + 1));
  }
  MoveTo(std::min(until, std::max(NextEventMs(), nowMs_ + 1)) + lateMs_);
}

std::string MemorySystem::GetEnv(const std::string& name) {
  auto it = env_.find(name);
  return it == env_.end() ? std::string() : it->second;
}

std::string MemorySystem::ReadKey() {
  Deliver();
  if (keys_.empty()) return "";
  std::string key = keys_.front();
  keys_.pop_front();
  return key;
}

bool MemorySystem::KeyWaiting() {
  Deliver();
  return !keys_.empty();
}

bool MemorySystem::RunShell() {
  ++shellRuns_;
  return shell_ ? shell_() : true;
}

std::unique_ptr<platform::Line> MemorySystem::OpenLine(int, const std::string&,
                                                       std::string* error) {
  if (lineFails_) {
    if (error) *error = "line refused by the test";
    return nullptr;
  }
  ++line_->opens;
  return std::make_unique<MemoryLine>(line_);
}

}  // namespace platform

// A line laid over another: every call passes to the line beneath unless the
// wrapper changes it. Telnet and the UTF-8 translation derive from it and
// override only what they translate, so a call the line learns later (the
// reason a line was lost, the gathering of output) reaches the real line
// through every layer.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/caller_line.h"

namespace serial {

class WrappedLine : public platform::Line {
 public:
  explicit WrappedLine(std::unique_ptr<platform::Line> inner) : inner_(std::move(inner)) {}

  int WaitFd() const override { return inner_->WaitFd(); }
  bool Send(const std::string& bytes) override { return inner_->Send(bytes); }
  int OutputWaitFd() const override { return inner_->OutputWaitFd(); }
  void Flush() override { inner_->Flush(); }
  void GatherOutput() override { inner_->GatherOutput(); }
  std::string LostReason() const override { return inner_->LostReason(); }
  std::string Description() const override { return inner_->Description(); }
  bool CharWaiting() override { return inner_->CharWaiting(); }
  int ReadChar() override { return inner_->ReadChar(); }
  void PurgeInput() override { inner_->PurgeInput(); }
  bool Carrier() override { return inner_->Carrier(); }
  bool CarrierOnlyByAsking() const override { return inner_->CarrierOnlyByAsking(); }
  void Close(bool keepConnection) override { inner_->Close(keepConnection); }

 protected:
  std::unique_ptr<platform::Line> inner_;
};

}  // namespace serial

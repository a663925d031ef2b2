#include "platform/host/option_data_filter.h"

namespace host {

namespace {

constexpr uint8_t kIac = 0xFF;
constexpr uint8_t kSubnegotiationBegin = 0xFA;
constexpr uint8_t kSubnegotiationEnd = 0xF0;
constexpr uint8_t kFirstNegotiation = 0xFB;  // WILL; WONT, DO and DONT follow it

}  // namespace

std::string_view OptionDataFilter::One(uint8_t byte) {
  passed_[0] = static_cast<char>(byte);
  return {passed_, 1};
}

std::string_view OptionDataFilter::AfterIac(uint8_t byte) {
  passed_[0] = static_cast<char>(kIac);
  passed_[1] = static_cast<char>(byte);
  return {passed_, 2};
}

std::string_view OptionDataFilter::Pass(uint8_t byte) {
  switch (state_) {
    case State::kData:
      if (byte != kIac) return One(byte);
      state_ = State::kCommand;
      return {};
    case State::kCommand:
      if (byte == kSubnegotiationBegin) {
        state_ = State::kSubOption;
        return {};
      }
      state_ = byte >= kFirstNegotiation && byte != kIac ? State::kOption : State::kData;
      return AfterIac(byte);
    case State::kOption:
      state_ = State::kData;
      return One(byte);
    case State::kSubOption:
      state_ = State::kOptionData;
      optionDataTaken_ = 0;
      return {};
    case State::kOptionData:
    case State::kOptionDataIac:
      if (optionDataTaken_ == kOptionDataLimit) {
        state_ = State::kData;
        return Pass(byte);
      }
      ++optionDataTaken_;
      if (state_ == State::kOptionDataIac)
        state_ = byte == kSubnegotiationEnd ? State::kData : State::kOptionData;
      else if (byte == kIac)
        state_ = State::kOptionDataIac;
      return {};
  }
  return {};
}

}  // namespace host

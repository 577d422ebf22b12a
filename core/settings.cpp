#include "core/settings.h"

namespace zelk::core {

GameSettings gameSettings;

std::string TrackFileNameFor(int trackNumber) { return "bana" + std::to_string(trackNumber) + ".lev"; }

const char* RivalName(RivalLevel level) {
  switch (level) {
    case RivalLevel::Rookie:
      return "ROOKIE";
    case RivalLevel::Pro:
      return "PRO";
    case RivalLevel::Ace:
      return "ACE";
    case RivalLevel::Off:
      break;
  }
  return "OFF";
}

const char* RivalWord(RivalLevel level) {
  switch (level) {
    case RivalLevel::Rookie:
      return "rookie";
    case RivalLevel::Pro:
      return "pro";
    case RivalLevel::Ace:
      return "ace";
    case RivalLevel::Off:
      break;
  }
  return "off";
}

}  // namespace zelk::core

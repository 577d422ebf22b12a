#include "platform/sound/speaker_model.h"

#include <algorithm>
#include <cmath>

namespace zelk::platform {

// At 48 kHz, from the usual second-order sections (Q = 1/sqrt 2), divided
// through by a0.
const double SpeakerModel::HIGH_PASS[5] = {0.9953826895870651, -1.9907653791741302, 0.9953826895870651,
                                           -1.9907440595050485, 0.9907866988432115};
const double SpeakerModel::LOW_PASS[5] = {0.02649566776566332, 0.05299133553132664, 0.02649566776566332,
                                          -1.489671523527865, 0.5956541945905183};

double VolumeGain(int volume) {
  // 10^((volume - 7) * 3 / 20), written out.
  static const double GAIN[SpeakerVoice::MAX_VOLUME + 1] = {0.0,
                                                            0.12589254117941673,
                                                            0.1778279410038923,
                                                            0.251188643150958,
                                                            0.35481338923357547,
                                                            0.5011872336272722,
                                                            0.7079457843841379,
                                                            1.0,
                                                            1.4125375446227544,
                                                            1.9952623149688795,
                                                            2.8183829312644537};
  return GAIN[std::clamp(volume, SpeakerVoice::MIN_VOLUME, SpeakerVoice::MAX_VOLUME)];
}

double SpeakerModel::Biquad::Process(double x) {
  double y = c[0] * x + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
  // A settled filter stops before the denormal numbers, which would make
  // every sample of a long silence slow to compute.
  if (std::abs(y) < 1e-12) y = 0;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}

double SpeakerModel::Process(double x) { return lowPass_.Process(highPass_.Process(x)); }

bool SpeakerModel::AtRest() const { return highPass_.AtRest() && lowPass_.AtRest(); }

}  // namespace zelk::platform

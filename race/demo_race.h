// The title screen's demo: a race of two computer rivals that anyone can
// watch, ended at once by any key or pad button. It writes nothing: no
// hiscore, no results line, and no race session follows it (no replay).
#pragma once

namespace zelk::race {

// A three-lap demo race on `track` (1..3): PRO in the red car, ACE in the
// yellow one, skid marks on, sound as set. Returns to the title picture,
// faded in, with the settings as they were.
void RunDemoRace(int track);

}  // namespace zelk::race

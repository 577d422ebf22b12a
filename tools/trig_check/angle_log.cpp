// The headless game with every call of its trig written down: linked with
// --wrap for each of math/trig.h's functions, so the game calls these,
// which note the arguments in the file ZELK_TRIG_ANGLES names (records of
// a function letter and two doubles) and return the game's own answer.
#include <cstdio>
#include <cstdlib>

namespace {

FILE* Log() {
  static FILE* file = [] {
    const char* path = std::getenv("ZELK_TRIG_ANGLES");
    return path ? std::fopen(path, "ab") : nullptr;
  }();
  return file;
}

void Note(char fn, double x, double y) {
  FILE* f = Log();
  if (f == nullptr) return;
  struct {
    char fn[8];
    double x, y;
  } record = {{fn}, x, y};
  std::fwrite(&record, sizeof record, 1, f);
}

}  // namespace

// The mangled names of zelk::math::Sin(double) and the others.
extern "C" {
double __real__ZN4zelk4math3SinEd(double);
double __real__ZN4zelk4math3CosEd(double);
double __real__ZN4zelk4math3TanEd(double);
double __real__ZN4zelk4math5Atan2Edd(double, double);
double __real__ZN4zelk4math5HypotEdd(double, double);

double __wrap__ZN4zelk4math3SinEd(double x) {
  Note('s', x, 0);
  return __real__ZN4zelk4math3SinEd(x);
}
double __wrap__ZN4zelk4math3CosEd(double x) {
  Note('c', x, 0);
  return __real__ZN4zelk4math3CosEd(x);
}
double __wrap__ZN4zelk4math3TanEd(double x) {
  Note('t', x, 0);
  return __real__ZN4zelk4math3TanEd(x);
}
double __wrap__ZN4zelk4math5Atan2Edd(double y, double x) {
  Note('a', y, x);
  return __real__ZN4zelk4math5Atan2Edd(y, x);
}
double __wrap__ZN4zelk4math5HypotEdd(double x, double y) {
  Note('h', x, y);
  return __real__ZN4zelk4math5HypotEdd(x, y);
}
}

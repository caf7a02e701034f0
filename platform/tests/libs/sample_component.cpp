// A loadable component for the library tests: one entry point.
extern "C" int SampleAnswer() { return 42; }

// A library that loads but exports no elab_funcs.
extern "C" {
__attribute__((visibility("default"))) extern const int not_a_descriptor;
const int not_a_descriptor = 42;
}

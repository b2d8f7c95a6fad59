// korvandela: runs one simulation in the current directory. It takes no
// arguments; the control file "kv_con.npt" says everything.
#include "run/stages.hpp"

int main() { return kv::run_program(); }

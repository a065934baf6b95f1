// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up every fuzzer shares; each fuzzer defines only LLVMFuzzerTestOneInput.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Every test binary runs over the twin, paced by its virtual clock from its
// first case, as the sim is: a case that never resets the machine still
// has its frames.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace
{

class TwinPacing : public ::testing::Environment
{
  public:
    void SetUp() override { headlessStartPacing(); }
};

[[maybe_unused]] ::testing::Environment *const twinPacing =
    ::testing::AddGlobalTestEnvironment(new TwinPacing);

} // namespace

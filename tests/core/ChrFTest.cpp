#include "core/ChrF.h"

#include <gtest/gtest.h>

namespace kestar {
namespace {

TEST(ChrF, Placeholder) {}

}  // namespace
}  // namespace kestar

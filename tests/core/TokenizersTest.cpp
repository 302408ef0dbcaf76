#include "core/Tokenizers.h"

#include <gtest/gtest.h>

namespace kestar {
namespace {

TEST(Tokenizers, Placeholder) {}

}  // namespace
}  // namespace kestar

// Element types of the model state.
#pragma once

#include <cstdint>

#include "state/array.hpp"
#include "io/text.hpp"

namespace kv {

using real = double;          // every real of the model is 8-byte
using integer = std::int32_t; // every integer of the model is 4-byte
using logical = bool;

using text1 = Text<1>;
using text2 = Text<2>;
using text3 = Text<3>;
using text4 = Text<4>;
using text6 = Text<6>;
using text8 = Text<8>;
using text9 = Text<9>;
using text10 = Text<10>;
using text12 = Text<12>;
using text19 = Text<19>;
using text43 = Text<43>;
using text45 = Text<45>;
using text72 = Text<72>;

}  // namespace kv

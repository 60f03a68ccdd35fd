#pragma once

namespace Common {

// Editor annotation: show an enumeration field as a set of flags. Nothing at
// run time reads it.
struct EnumFlagsAttribute {};

} // namespace Common

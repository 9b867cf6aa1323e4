// The list of vector paths on an architecture where the fill uses none: the
// scalar path serves every request.
#include "core/vector_paths.hpp"

namespace core::fill {

std::span<const VectorPath> vectorPaths() {
  return {};
}

}  // namespace core::fill

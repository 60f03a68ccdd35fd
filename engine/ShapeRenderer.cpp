/*
 * Composes the matrix that stretches a unit shape by size, shifts it to center and then applies
 * the object's Transform.
 */
#include "engine/ShapeRenderer.h"

#include "engine/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

namespace Engine {

glm::mat4 ShapeRenderer::ShapeToWorldMatrix() const {
    glm::mat4 matrix = glm::translate(transform().localToWorldMatrix(), center);
    return glm::scale(matrix, size);
}

} // namespace Engine

// Deleting a model takes it from every parts that uses it and also forgets it as the interface's
// selected model, which is kept at the top; the top installs the deletion here for the parts
// code that drops models.
#pragma once

#include <cstdint>

using ModelDeletion = int32_t (*)(int32_t model);
void setModelDeletion(ModelDeletion deletion);
// The model's index, or a negative code; nothing (0) without an installed deletion.
int32_t deleteModel(int32_t model);

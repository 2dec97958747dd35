#pragma once
// A port that leans on the configuration: the layer check must refuse this tree.
#include "config/model.hpp"

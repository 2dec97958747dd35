// A backend that reaches past the port into the core: the layer check must refuse it.
#include "hubs/hub_operations.hpp"
#include "port/port.hpp"

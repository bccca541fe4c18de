#pragma once
#include "engine/assets/Template.h"

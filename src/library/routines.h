// Declarations of every layout routine named in exports.inc.
#pragma once

#include "library/layouts.h"
#include "retorno/bradesco.h"

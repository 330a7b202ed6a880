// Declarations of every layout routine named in exports.inc.
#pragma once

#include "library/layouts.h"
#include "remessa/bradesco/bradesco.h"
#include "remessa/itau/itau.h"
#include "remessa/santander/santander.h"

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

void registerBlockModeBenchmarks();
void registerLinePassBenchmarks();
void registerFileBenchmarks();
void registerProtectedBenchmarks();
void registerIniBenchmarks();
void registerDerivationBenchmarks();

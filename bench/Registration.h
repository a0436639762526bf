#pragma once

void registerBlockModeBenchmarks();
void registerLinePassBenchmarks();
void registerFileBenchmarks();
void registerProtectedBenchmarks();
void registerIniBenchmarks();

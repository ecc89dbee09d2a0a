// Diagnostic dumps of a load: the grammar symbols, the symbol table by kind
// and the syntax tree, written as text to a stream the caller gives.
#pragma once

#include <cstdio>

#include "symbols/symbol_table.h"
#include "symbols/vocabulary.h"

void dumpGrammarSymbols(const SymbolTable& table, FILE* stream);
void dumpSymbolTable(const SymbolTable& table, const KindTables& kinds, FILE* stream);
void dumpSyntaxTree(FILE* stream);

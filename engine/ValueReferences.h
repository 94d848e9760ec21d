#pragma once

// Live numbers handed to scripts by reference: the owner of an int or a float enters it here
// when it hands a reference out and withdraws it before the number goes away; whoever holds a
// reference reads the number through this table at every read. A reference is a positive
// integer, carried as decimal text in variables and attributes; one that names nothing (never
// given, or withdrawn) reads as 0. References are never given twice.
//
// Any thread may call these.

int PublishValueReference(float* value);
int PublishValueReference(int* value);
void WithdrawValueReference(int reference);

// The float or int the reference names, converted to the kind asked for; 0 for none.
float ReadFloatReference(int reference);
int ReadIntReference(int reference);

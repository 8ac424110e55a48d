// Defines one global integer, which starts at zero; no code here.
int vormelio_placeholder;

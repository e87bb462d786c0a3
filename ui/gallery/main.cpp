// An empty entry point; the program returns zero at once.
int main(){}

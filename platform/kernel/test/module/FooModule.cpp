// The module the kernel's module tests load by its platform name "Foo.dll".
extern "C" int foo_answer() { return 42; }

#include <cstdio>

int main() {
    std::puts("Echo Band");
    return 0;
}

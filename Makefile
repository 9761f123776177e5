# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

PREFIX     ?= /usr/local
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps build build-asan run test test-asan bench fuzz format clean install install-caps

all: build

deps:
	scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVOR_WERROR=ON

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKAVOR_SANITIZE=ON -DKAVOR_BENCH=OFF -DKAVOR_WERROR=ON

build-asan: $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Installs what is missing, builds, and starts the programmer on the simulated card, with the
# bench options in ARGS (make run ARGS="--sockets chips --virtual-clock").
run: deps build
	$(BUILD)/programmer-sim $(ARGS)

# Installs what is missing, builds, and runs every test: the normal build, then the
# sanitizer build, then a format check.
test: deps build build-asan
	scripts/check-layers
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE trap-long
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -LE trap-long
	scripts/check-format

# The real cardtest's whole 27512 and 27101 reads through the port trap (tens of seconds).
.PHONY: test-trap-long
test-trap-long: build
	cd $(BUILD) && ctest --output-on-failure -L trap-long

# A million random keys into each program on the bench, under the sanitizers, the streams
# side by side; prints the commands and screens each stream reached.
fuzz: deps build-asan
	cd $(ASAN_BUILD) && KAVOR_FUZZ_KEYS=1000000 ctest -R RandomKeysTest -j $(JOBS) --verbose

bench: build
	for b in $(BUILD)/bench_*; do $$b; done

# Installs the four programs into $(PREFIX)/bin (DESTDIR honoured for packaging).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Gives the installed hardware programs the right to the I/O ports, once: a rebuilt binary in
# build/ would need it again, the installed one keeps it until it is replaced.
SETCAP     := $(shell command -v setcap || ls /usr/sbin/setcap /sbin/setcap 2>/dev/null | head -n 1)

install-caps:
	@[ -n "$(SETCAP)" ] || \
	  { echo "install-caps: setcap is missing (Debian package libcap2-bin)" >&2; exit 1; }
	for p in programmer cardtest; do \
	  if [ -f $(DESTDIR)$(PREFIX)/bin/$$p ]; then $(SUDO) $(SETCAP) cap_sys_rawio+ep $(DESTDIR)$(PREFIX)/bin/$$p; fi; \
	done

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

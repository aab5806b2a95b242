"""`python3 -m tellurix_kernel install ...` installs the kernelspec; any other arguments
start the kernel, as Jupyter does with the kernelspec's command line."""
import sys


def main(argv=None) -> int:
    argv = sys.argv[1:] if argv is None else argv
    if argv[:1] == ["install"]:
        from .install import main as install
        return install(argv[1:])
    from ipykernel.kernelapp import IPKernelApp

    from .kernel import OctaveKernel
    IPKernelApp.launch_instance(argv=argv, kernel_class=OctaveKernel)
    return 0


if __name__ == "__main__":
    sys.exit(main())

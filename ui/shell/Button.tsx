import type { ButtonHTMLAttributes, Ref } from "react";
import { mergeClasses } from "./classNames";

export type ButtonVariant = "primary" | "secondary" | "ghost" | "outline" | "destructive";
export type ButtonSize = "sm" | "md" | "lg" | "icon";

// The properties the states below change, and only those: a transition of
// every property would also animate whatever else a caller's classes change.
const BASE =
  "inline-flex items-center justify-center rounded-xl transition-[color,background-color,opacity,scale,box-shadow] duration-300 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-primary/50 disabled:pointer-events-none disabled:opacity-50 active:scale-[0.98]";

// The colour tokens are HSL triples, so the primary glow is written as an HSL
// colour of the token (an rgba() of it would be invalid and draw nothing).
const VARIANTS: Record<string, string> = {
  primary: "bg-primary text-primary-foreground hover:opacity-90 shadow-[0_0_20px_hsl(var(--primary)/0.2)]",
  secondary: "bg-secondary text-secondary-foreground hover:bg-secondary/80 border border-border/50",
  ghost: "hover:bg-accent/50 hover:text-accent-foreground",
  outline: "border border-border/50 bg-transparent hover:bg-secondary/50 hover:text-accent-foreground",
  destructive: "bg-destructive text-destructive-foreground hover:bg-destructive/90",
};

const SIZES: Record<string, string> = {
  sm: "h-8 px-4 text-[10px] font-heading font-bold uppercase tracking-widest",
  md: "h-11 px-6 py-2 text-xs font-heading font-bold uppercase tracking-widest",
  lg: "h-14 px-10 text-sm font-heading font-bold uppercase tracking-widest",
  icon: "h-10 w-10",
};

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant | (string & {});
  size?: ButtonSize | (string & {});
  ref?: Ref<HTMLButtonElement>;
}

export function Button({ className, variant = "primary", size = "md", ref, ...rest }: ButtonProps) {
  return (
    <button
      ref={ref}
      className={mergeClasses(
        BASE,
        Object.hasOwn(VARIANTS, variant) && VARIANTS[variant],
        Object.hasOwn(SIZES, size) && SIZES[size],
        className,
      )}
      {...rest}
    />
  );
}
Button.displayName = "Button";

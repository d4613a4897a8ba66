import logoImage from "./assets/quorvell.png";
import { mergeClasses } from "./classNames";

export { logoImage };

export interface LogoProps {
  className?: string;
  iconClassName?: string;
  textClassName?: string;
  showText?: boolean;
  variant?: "default" | "box";
}

export function Logo({ className, iconClassName, textClassName, showText = true, variant = "default" }: LogoProps) {
  if (variant === "box") {
    return (
      <div className={mergeClasses("flex items-center gap-3", className)}>
        <div
          className={mergeClasses("flex h-8 w-8 items-center justify-center overflow-hidden rounded-xl", iconClassName)}
        >
          <img src={logoImage} alt="Quorvell" className="h-full w-full object-contain" />
        </div>
        {showText ? (
          <div className={textClassName}>
            <h1 className="font-heading text-sm font-black tracking-wide text-foreground">Quorvell</h1>
          </div>
        ) : null}
      </div>
    );
  }
  return (
    <div className={mergeClasses("flex items-center gap-2", className)}>
      <img src={logoImage} alt="Quorvell" className={mergeClasses("h-5 w-5 object-contain", iconClassName)} />
      {showText ? (
        <span className={mergeClasses("font-heading text-sm font-bold tracking-widest uppercase", textClassName)}>
          Quorvell
        </span>
      ) : null}
    </div>
  );
}
